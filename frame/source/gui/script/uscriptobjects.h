#pragma once
// The objects and classes through which GUI scripts reach the program: the
// published "port", "scheme", "skin", "alert", "console", "view" and "theApp",
// and the classes "Bitmap", "Rect" and "Timer" that scripts construct.

#include "base/fattributetable.h"
#include "gui/draw/ugeometry.h"
#include "gui/script/fscript.h"
#include "gui/skin/uiwizard.h"

class UBitmap;
class UDrawPort;
class UTimer;
class UView;

// The class records, constant data except the two property names of
// "Scheme", filled at program start from the scheme's name tables.
namespace ScriptClasses {
extern const ScriptClassRecord port;
extern const ScriptClassRecord view;
extern ScriptClassRecord scheme;
extern const ScriptClassRecord skin;
extern const ScriptClassRecord bitmap;
extern const ScriptClassRecord rect;
extern const ScriptClassRecord timer;
extern const ScriptClassRecord alert;
extern const ScriptClassRecord console;
extern const ScriptClassRecord application;

// "DebugPrint": does nothing.
int32 debugPrint (const ScriptArguments* arguments, TaggedValue* result);
} // namespace ScriptClasses

// "port": draws on the view a script runs on.
class USDrawDevice: public FScriptObject
{
public:
	DECLARE_CMCLASS (USDrawDevice, FScriptObject)

	USDrawDevice ();
	~USDrawDevice () override;

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::port; }
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

	// Takes over the caller's reference (null releases the port held).
	void setDrawPort (UDrawPort* port);
	UDrawPort* getDrawPort () const { return drawPort; }

private:
	UDrawPort* drawPort;
};

// "view": the view a script runs on.
class USView: public FScriptObject
{
public:
	DECLARE_CMCLASS (USView, FScriptObject)

	USView () : view (nullptr) {}

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::view; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

	void setView (UView* newView) { view = newView; }
	UView* getView () const { return view; }

private:
	UView* view;  // no reference
};

// "scheme": metrics and colours of the default scheme.
class USScheme: public FScriptObject
{
public:
	DECLARE_CMCLASS (USScheme, FScriptObject)

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::scheme; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;
};

// "skin": the bitmaps of the skin description, cached by name until the
// description is reloaded.
class USSkin: public FScriptObject, public UIWizardClient
{
public:
	DECLARE_CMCLASS (USSkin, FScriptObject)

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::skin; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

	void descriptionChanged () override;

private:
	FSortedAttributeTable bitmaps;  // of USBitmap, owning

	int32 getBitmap (const ScriptArguments* arguments, TaggedValue* result);
	int32 addBitmap (const ScriptArguments* arguments);
};

// "alert": alert boxes.
class USAlert: public FScriptObject
{
public:
	DECLARE_CMCLASS (USAlert, FScriptObject)

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::alert; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;
};

// "console": writes to the console of its script context.
class USConsole: public FScriptObject
{
public:
	DECLARE_CMCLASS (USConsole, FScriptObject)

	explicit USConsole (FScriptContext* context = nullptr) : context (context) {}

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::console; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

private:
	FScriptContext* context;  // no reference
};

// "theApp": the application object and its commands.
class USApplication: public FScriptObject
{
public:
	DECLARE_CMCLASS (USApplication, FScriptObject)

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::application; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;
};

// "Timer": calls a script function every period while it runs.
class USTimer: public FScriptObject
{
public:
	DECLARE_CMCLASS (USTimer, FScriptObject)

	// Period 100 unless the first argument is a non-zero number; the second
	// argument, an object, is the function.
	explicit USTimer (const ScriptArguments* arguments);
	~USTimer () override;

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::timer; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;
	// "Timer" from its UTimer: 1; other messages 0.
	int32 handleMessage (FMessage* message) override;

	int32 getPeriod () const { return period; }
	bool isRunning () const { return timer != nullptr; }

private:
	FScriptContext* host;  // no reference
	int32 period;
	FUnknown* onTimer;  // the engine's function reference, no reference
	UTimer* timer;      // owned, null while stopped

	void stop ();
};

// "Bitmap": a bitmap of the program. One whose size the graphics factory
// refuses holds no bitmap.
class USBitmap: public FScriptObject
{
public:
	DECLARE_CMCLASS (USBitmap, FScriptObject)

	// Adds a reference to the bitmap (null allowed).
	explicit USBitmap (UBitmap* bitmap);
	// From the script's arguments (width, height), each 1 when missing.
	explicit USBitmap (const ScriptArguments* arguments);
	~USBitmap () override;

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::bitmap; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

	// Borrowed; null when it holds none.
	UBitmap* getBitmap () const { return bitmap; }

private:
	UBitmap* bitmap;
};

// "Rect": a rectangle of whole numbers.
class USRect: public FScriptObject
{
public:
	DECLARE_CMCLASS (USRect, FScriptObject)

	// (width, height), (left, top, right, bottom), otherwise empty.
	explicit USRect (const ScriptArguments* arguments);

	const ScriptClassRecord* getClassRecord () override { return &ScriptClasses::rect; }
	int32 setProperty (int8 id, const TaggedValue* value, int32 reserved) override;
	int32 getProperty (int8 id, TaggedValue* result, int32 reserved) override;
	int32 invokeMethod (int8 id, const ScriptArguments* arguments, TaggedValue* result) override;

	const URect& getRect () const { return rect; }

private:
	URect rect;
};
