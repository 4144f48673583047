#pragma once
// The interfaces of the plug-in boundary: what the host asks of a plug-in's
// views, values and controller, and what it offers in return. Plug-ins are
// built separately, so the order of every operation is binding and the
// identifiers are the 16 bytes in the order in which they are stored and
// compared. This header stays free of framework classes so that a plug-in
// can be built against it alone.

#include "base/funknown.h"

#include <cstring>

// True when the 16 bytes at a equal those of id.
inline bool isPlugId (const uint8* a, const uint8* id)
{
	return a && std::memcmp (a, id, 16) == 0;
}

class INativePlugFrame;
class INativePlugFrameOld;

// ---- Views ----

// Rects are four int32 (left, top, right, bottom) passed by address; answers
// are result codes, 0 meaning yes or done. The key code and modifiers are the
// 8-bit fields of the key record, each widened to 32 bits.
class INativePlugView: public FUnknown
{
public:
	virtual tresult supportsWindowType (const char8* type) = 0;
	virtual tresult attachToParent (void* parent, const char8* type) = 0;
	virtual tresult detach () = 0;
	virtual tresult wheel (float distance) = 0;
	virtual tresult keyDown (char16 character, int32 keyCode, int32 modifiers) = 0;
	virtual tresult keyUp (char16 character, int32 keyCode, int32 modifiers) = 0;
	virtual tresult getExtent (int32* rect) = 0;
	virtual tresult setExtent (int32* rect) = 0;
	virtual tresult setFocused (bool state) = 0;
	virtual tresult setHostFrame (INativePlugFrame* frame) = 0;
	// 0 when the view can be resized.
	virtual tresult isResizable () = 0;
	virtual tresult constrainExtent (int32* rect) = 0;

	static constexpr uint8 iid[16] = {0x07, 0x25, 0xc3, 0x5b, 0x60, 0xd0, 0xea, 0x49,
	                                  0xa6, 0x15, 0x1b, 0x52, 0x2b, 0x75, 0x5b, 0x29};
};

// The host's side of a plug view: 0 when the size was granted, 1 when refused.
class INativePlugFrame: public FUnknown
{
public:
	virtual tresult requestResize (INativePlugView* view, int32* rect) = 0;

	static constexpr uint8 iid[16] = {0x01, 0xaf, 0x7f, 0x36, 0xa9, 0xaf, 0x93, 0x46,
	                                  0x8d, 0x4d, 0xa2, 0xa0, 0xed, 0x08, 0x82, 0xa3};
};

// The earlier generation: the character is the low byte of the key record's
// character, passed without sign.
class INativePlugViewOld: public FUnknown
{
public:
	virtual tresult attachToParent (void* parent) = 0;
	virtual tresult detach () = 0;
	virtual tresult idle () = 0;
	virtual tresult wheel (float distance) = 0;
	virtual tresult keyDown (int32 character, int32 keyCode, int32 modifiers) = 0;
	virtual tresult setExtent (int32* rect) = 0;

	static constexpr uint8 iid[16] = {0xff, 0x50, 0x3e, 0xaa, 0x88, 0xb7, 0xee, 0x40,
	                                  0xad, 0xcd, 0x48, 0xe8, 0x09, 0x4c, 0xed, 0xb7};
};

class INativePlugViewOld2: public INativePlugViewOld
{
public:
	virtual tresult setFocused (bool state) = 0;
	virtual tresult getExtent (int32* rect) = 0;
	virtual tresult setHostFrame (INativePlugFrameOld* frame) = 0;
	virtual tresult keyUp (int32 character, int32 keyCode, int32 modifiers) = 0;

	static constexpr uint8 iid[16] = {0xec, 0x5d, 0xbb, 0x69, 0xa8, 0xac, 0xe3, 0x4a,
	                                  0xac, 0x55, 0x72, 0x63, 0x93, 0x97, 0xc6, 0x36};
};

class INativePlugFrameOld: public FUnknown
{
public:
	virtual tresult requestResize (INativePlugViewOld* view, int32* rect) = 0;

	static constexpr uint8 iid[16] = {0x4f, 0xc0, 0x47, 0x5d, 0xbf, 0xfe, 0xd8, 0x47,
	                                  0xb9, 0x8d, 0xa1, 0x56, 0x9c, 0xa4, 0x07, 0x21};
};

// Asked by a plug view along its parents for requests the view cannot answer.
class IPlugViewRequestHandler: public FUnknown
{
public:
	virtual bool handleRequest (INativePlugView* view, int32 request, int32 argument, void* data,
	                            void* result) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x11};
};

// ---- Values and controllers ----

// The first operations of the value interface (IValue), which every value a
// plug-in hands out offers even when it does not answer the full interface.
class IPlugValueBasic: public FUnknown
{
public:
	virtual void getText (char16 buffer[128]) = 0;
	virtual tresult setText (const char16* text) = 0;
	virtual int32 getValue () = 0;
	virtual void setValue (int32 value) = 0;
	virtual int32 getMin () = 0;
	virtual int32 getMax () = 0;
};

class IPlugController: public FUnknown
{
public:
	// out receives the value with a reference for the caller.
	virtual tresult getValue (const char8* name, FUnknown** out) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x01};
};

// The plug-in's own value listener and state interfaces share their names
// with framework interfaces of another shape; they live in this namespace.
namespace PlugIn {

// Handed by the host to a plug-in value so that it can report changes.
class IValueListener: public FUnknown
{
public:
	// 0 with the value (no reference) when name is the listener's value's.
	virtual tresult findValue (const char8* name, FUnknown** out) = 0;
	virtual tresult update (FUnknown* changed, int32 message) = 0;

	static constexpr uint8 iid[16] = {0x81, 0xb7, 0x66, 0x04, 0x86, 0xa0, 0xd5, 0x11,
	                                  0xbe, 0xcc, 0x00, 0xa0, 0xc9, 0xa6, 0x36, 0xbc};
};

class IPersistentState: public FUnknown
{
public:
	virtual tresult getClassId (uint8 classId[16]) = 0;
	// attributes is the host's attribute access (an FAttributes).
	virtual tresult saveState (FUnknown* attributes) = 0;
	virtual tresult loadState (FUnknown* attributes) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x02};
};

} // namespace PlugIn

class IChangeNotifier: public FUnknown
{
public:
	virtual tresult addListener (PlugIn::IValueListener* listener) = 0;
	virtual tresult removeListener (PlugIn::IValueListener* listener) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x03};
};

class IValueOptions: public FUnknown
{
public:
	virtual tresult reserved1 () = 0;
	virtual tresult reserved2 () = 0;
	virtual tresult setOption (int32 which, bool on) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x04};
};

// 0 done or yes, 0x80004005 refused, anything else not mine.
class ICommandTarget: public FUnknown
{
public:
	virtual tresult perform (const char8* category, const char8* name, bool checkOnly) = 0;

	static constexpr uint8 iid[16] = {0xEB, 0x7B, 0xC1, 0x9F, 0x51, 0x3A, 0x77, 0x40,
	                                  0xA2, 0x5A, 0x77, 0x26, 0xD3, 0xD3, 0xD7, 0x11};
};

class IEditorCommandTarget: public FUnknown
{
public:
	virtual tresult canInterpret (const char8* category, const char8* name) = 0;

	static constexpr uint8 iid[16] = {0xD8, 0xCB, 0x9B, 0x6B, 0x4F, 0xB2, 0xFA, 0x4D,
	                                  0xA5, 0x0E, 0x2F, 0xB9, 0xEC, 0x5D, 0x18, 0xF7};
};

class IApplyTarget: public FUnknown
{
public:
	virtual tresult apply () = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x05};
};

class ISelectionTarget: public FUnknown
{
public:
	virtual tresult selectionChanged (FUnknown* sender) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x06};
};

class IPlugCommand: public FUnknown
{
public:
	virtual tresult execute (FUnknown* argument) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x07};
};

class IPlugViewFactory: public FUnknown
{
public:
	// out receives the view with a reference for the caller.
	virtual tresult createView (const char8* name, int32* rect, INativePlugViewOld** out) = 0;
	virtual tresult execute (FUnknown* argument) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x08};
};

class IPlugViewFactory2: public FUnknown
{
public:
	// The slot holds the element's attributes (IPlugElementAttributes, valid
	// only during the call) on entry and the view object on return, with a
	// reference for the caller.
	virtual tresult createView (const char8* name, int32* rect, FUnknown** slot) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x09};
};

class ISubControllerSource: public FUnknown
{
public:
	virtual tresult getController (const char8* name, FUnknown** out) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x0a};
};

class IPlugViewProvider: public FUnknown
{
public:
	virtual tresult getController (const char8* name, FUnknown** out) = 0;
	// templateName is a buffer of 128 bytes; size is in/out.
	virtual tresult getDescription (const char8* name, char8* templateName, char8* data, int32* size) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x0b};
};

class IPlugFileAccess: public FUnknown
{
public:
	virtual tresult reserved1 () = 0;
	virtual tresult reserved2 () = 0;
	// Without a buffer size receives the file's size; with one the file is
	// read into it.
	virtual tresult readFile (const char16* path, void* buffer, int32* size) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x0c};
};

class IPlugViewProviderOld: public FUnknown
{
public:
	virtual tresult getViewSize (const char8* name, int32* rect) = 0;
	virtual tresult createView (const char8* name, int32* rect, INativePlugViewOld** out) = 0;

	static constexpr uint8 iid[16] = {0x3c, 0x51, 0x9e, 0x02, 0x7d, 0x14, 0x4b, 0x48,
	                                  0x8e, 0x06, 0x41, 0x5f, 0x2a, 0x90, 0x6d, 0x0d};
};

// Read access to the view-description element a plug-in makes a view for.
// Texts stay valid until the plug-in's createView returns.
class IPlugElementAttributes: public FUnknown
{
public:
	virtual const char8* getName () = 0;
	virtual const char8* getTitle () = 0;
	virtual const char8* getTooltip () = 0;
	// Null when the element has no such attribute.
	virtual const char8* getAttribute (const char8* key) = 0;
	virtual int32 getAttributeOr (const char8* key, int32 defaultValue) = 0;
	virtual int32 countProperties () = 0;
	// Null past the end.
	virtual const char8* getPropertyName (int32 index) = 0;
	virtual const char8* getPropertyValue (int32 index) = 0;
	virtual const char8* findProperty (const char8* name) = 0;
	virtual int32 findPropertyInt (const char8* name, int32 defaultValue) = 0;
	virtual bool findPropertyBool (const char8* name, bool defaultValue) = 0;
	virtual ~IPlugElementAttributes () = default;

	static constexpr uint8 iid[16] = {0x33, 0xb9, 0x6a, 0xa0, 0x7c, 0xe2, 0x79, 0x42,
	                                  0xa9, 0x0d, 0x7b, 0xcb, 0x0c, 0xb1, 0x00, 0x74};
};

// ---- Commands ----

// The command manager for separately built components. Results: 0 success or
// yes, 1 no, 0x80070057 bad argument, 0x80004005 failure. Titles handed out
// as narrow texts live in a process-wide buffer per operation, valid until
// the next call of that operation; other texts point into the manager's
// objects. Only executeCommand may be called from another thread.
class ICommandManager: public FUnknown
{
public:
	virtual tresult addCommand (const char8* category, const char8* name) = 0;
	virtual tresult removeCommand (const char8* category, const char8* name) = 0;
	virtual tresult addCommandHandler (ICommandTarget* target) = 0;
	virtual tresult removeCommandHandler (ICommandTarget* target) = 0;
	virtual tresult executeCommand (const char8* category, const char8* name) = 0;
	virtual tresult canExecuteCommand (const char8* category, const char8* name) = 0;
	virtual int32 getCategoryCount () = 0;
	virtual tresult getCategoryName (int32 categoryIndex, const char8** name) = 0;
	virtual int32 findCategoryIndex (const char8* name) = 0;
	virtual tresult getCategoryTitle (int32 categoryIndex, const char8** title) = 0;
	virtual int32 getCommandCount (int32 categoryIndex) = 0;
	virtual tresult getCommandName (int32 categoryIndex, int32 commandIndex, const char8** name) = 0;
	virtual tresult getCommandTitle (int32 categoryIndex, int32 commandIndex, const char8** title) = 0;
	virtual int32 findCommandIndex (int32 categoryIndex, const char8* name) = 0;
	virtual tresult getLastCommand (const char8** category, const char8** name) = 0;
	virtual tresult getCategoryTitle16 (int32 categoryIndex, const char16** title) = 0;
	virtual tresult getCommandTitle16 (int32 categoryIndex, int32 commandIndex, const char16** title) = 0;

	static constexpr uint8 iid[16] = {0x61, 0x3F, 0x2F, 0x76, 0xD1, 0x11, 0x15, 0x41,
	                                  0x92, 0xF9, 0x7A, 0xC6, 0xF2, 0x39, 0x46, 0x0F};
	static constexpr uint8 iid2[16] = {0xFD, 0x1F, 0xE4, 0x0B, 0x59, 0xB3, 0x96, 0x4C,
	                                   0x8F, 0x5E, 0x80, 0xF4, 0x9A, 0xD8, 0x43, 0x03};
};

// ---- Windows ----

// A plug-in's window factory, handed to the host's IPlugWindowManager. The
// window is the framework window's second interface (or null); the context is
// the window manager's opaque object, handed on unchanged.
class IPlugWindowFactory: public FUnknown
{
public:
	virtual const char8* getFactoryId () = 0;
	// 0 when the window is the factory's and ready to be stored.
	virtual tresult prepareWindow (FUnknown* window, FUnknown* context) = 0;
	// A framework window of the host, or anything else for none.
	virtual FUnknown* createWindow (FUnknown* context) = 0;
};

// Created by the plug-in through the class registry under this id.
class IPlugWindowManager: public FUnknown
{
public:
	// 0; the host's window manager then asks the factory for its windows.
	virtual tresult registerFactory (IPlugWindowFactory* factory) = 0;
	// 0 when a factory of the same id was taken out, else 1.
	virtual tresult unregisterFactory (IPlugWindowFactory* factory) = 0;

	static constexpr uint8 iid[16] = {0xf3, 0x69, 0xf5, 0x23, 0xbe, 0x6e, 0xd6, 0x44,
	                                  0x9c, 0x03, 0x64, 0xce, 0x69, 0x08, 0xc3, 0xe8};
};
