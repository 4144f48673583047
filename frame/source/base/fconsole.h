#pragma once
// FConsole, a text console for tools and scripts; FStdConsole on the process's
// standard handles; FConsoleProgress, which draws progress on one console line.

#include "base/fprogress.h"
#include "base/fstring.h"
#include "base/fuid.h"
#include "collect/cmobject.h"
#include "gui/draw/ugeometry.h"

class UIntValue;
class UStringValue;

#include <cstdarg>

class IConsole: public FUnknown
{
public:
	// Written on the delivery thread (see FConsole::writeDeferred); 0.
	virtual tresult write8 (const char8* text) = 0;

	static const FUID iid;
};

// Colours are codes of one table (colorBits); the console's attribute combines
// the background's bits with the foreground's. Positions: x column, y row.
class FConsole: public CmObject, public IConsole
{
public:
	DECLARE_FCLASS (FConsole, CmObject)

	enum DefaultColors : uint32
	{
		kDefaultForeground = 7,
		kDefaultBackground = 0
	};

	FConsole ();
	FConsole (const FConsole& other);
	// Drops the deferred writes still posted to this console.
	~FConsole () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }
	tresult write8 (const char8* text) override;

	// "DeferWrite": 1 written, -1 without its text, 0 for other messages.
	int32 handleMessage (FMessage* message) override;

	// Characters written.
	virtual int32 write (const char16* text) = 0;
	virtual int32 newLine ();
	// 0 when nothing can be read.
	virtual char16 readChar () = 0;
	// Up to a carriage return (the line feed after it is eaten) or 0; the length.
	virtual int32 readLine (String& line);
	virtual bool isValid ();
	virtual UPoint& getSize (UPoint& size);
	virtual void clearScreen ();
	virtual void clearLine (int32 row);
	virtual void setForeground (uint32 color);
	virtual void setBackground (uint32 color);
	virtual void swapColors ();
	virtual UPoint& getCursorPosition (UPoint& position);
	virtual void setCursorPosition (const UPoint& position);
	virtual void showCursor (bool state);
	virtual bool isCursorVisible ();
	// 0: 1 % of the cell, 1: 50 %, 2: 100 %; other codes change nothing.
	virtual void setCursorSize (uint32 sizeCode);
	virtual int32 printf (const char16* format, va_list args);

	int32 print (const char16* format, ...);
	// Now when there is no messenger, else on the thread that runs its delivery,
	// in the order of the calls. Any thread.
	void writeDeferred (const char16* text);

	uint32 getForeground () const { return foreground; }
	uint32 getBackground () const { return background; }

	// The console's foreground bits of a colour code (shift left 4 for the background).
	static uint16 colorBits (uint32 code);

protected:
	uint32 foreground;
	uint32 background;
};

// The handles belong to the process and are taken once, at construction.
class FStdConsole: public FConsole
{
public:
	DECLARE_FCLASS (FStdConsole, FConsole)

	FStdConsole ();
	FStdConsole (const FStdConsole& other);

	CmObject* clone () override;

	int32 write (const char16* text) override;
	char16 readChar () override;
	bool isValid () override { return true; }
	UPoint& getSize (UPoint& size) override;
	void clearScreen () override;
	void clearLine (int32 row) override;
	void setForeground (uint32 color) override;
	void setBackground (uint32 color) override;
	void swapColors () override;
	UPoint& getCursorPosition (UPoint& position) override;
	void setCursorPosition (const UPoint& position) override;
	void showCursor (bool state) override;
	bool isCursorVisible () override;
	void setCursorSize (uint32 sizeCode) override;
	int32 printf (const char16* format, va_list args) override;

	uint16 getAttribute () const { return attribute; }

private:
	void* output;
	void* input;
	uint16 attribute;

	void updateAttribute ();
	void fillRow (int32 column, int32 row, int32 count);
};

// Draws in place at the console position where it was made: mode 0 a bar with
// its percentage, 1 a text line, 2 a spinner that turns once per redraw. Only
// the outermost begin/end pair draws; the console must outlive the reporter.
class FConsoleProgress: public ProgressReporter
{
public:
	enum Mode : int32
	{
		kBar = 0,
		kText = 1,
		kSpinner = 2
	};

	FConsoleProgress (FConsole* console, int32 mode, const char8* title);
	~FConsoleProgress () override;

	void begin () override;
	void end () override;
	void setText (const char16* text) override;
	// Kept within the range, 0..100 unless setMinimum and setMaximum of the
	// base changed it.
	void setValue (int32 value) override;
	int32 getValue () override;
	void advance (int32 amount) override { addValue (amount); }
	void addValue (int32 amount);

	int32 getNestingCount () const { return nestingCount; }

private:
	FConsole* console;
	int32 mode;
	UPoint home;
	String title;
	int32 spinnerStep;
	UIntValue* progressValue;  // owned; also the base's attached display
	UStringValue* textValue;   // owned

	float getFraction () const;
	void storeValue (int32 newValue);
	void redraw ();
};
