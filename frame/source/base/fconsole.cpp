/*
 * Turns text output into console calls at three levels: a base that formats, defers and maps
 * colours, an implementation on the Win32 console functions, and a progress display drawn through
 * the base interface. Formatted output runs from print through the virtual printf into write,
 * which the concrete console supplies. Deferred text travels as a posted message and reaches the
 * same write when the messenger delivers it to handleMessage. Colour codes are kept in the base,
 * while the Win32 console caches the attribute derived from them and must recompute it after each
 * change. Cursor position is shared state: clearing moves it, and progress drawing depends on
 * where it was left.
 */
#include "base/fconsole.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "collect/cmstring.h"
#include "gui/app/utextvalue.h"
#include "gui/app/uvalue.h"

#include <windows.h>

#include <new>

constinit const FUID IConsole::iid (0xD2AA03D2, 0x38EA4B55, 0x92271884, 0x71F765D7);

namespace {

const char8* const kDeferWrite = "DeferWrite";

} // namespace

// --- FConsole

FConsole::FConsole ()
: foreground (kDefaultForeground), background (kDefaultBackground)
{}

// The bases are built afresh, so the copy does not take over the other's reference count; only the
// two colour codes carry over.
FConsole::FConsole (const FConsole& other)
: CmObject (), IConsole (), foreground (other.foreground), background (other.background)
{}

FConsole::~FConsole ()
{
	// The receiver must be given as the same CmObject base pointer that writeDeferred posts with.
	// A message left in the queue would be delivered to a destroyed console.
	if (gMessenger)
		gMessenger->removePosted (static_cast<CmObject*> (this));
}

tresult FConsole::queryInterface (const uint8* iid, void** obj)
{
	if (iid && IConsole::iid == iid)
	{
		// The caller receives a counted reference. The cast matters because the object has two
		// bases, and the pointer handed out must address the IConsole part.
		addRef ();
		*obj = static_cast<IConsole*> (this);
		return kResultOk;
	}
	return CmObject::queryInterface (iid, obj);
}

tresult FConsole::write8 (const char8* text)
{
	String wide (text);
	writeDeferred (wide.text16 ());
	return kResultOk;
}

int32 FConsole::handleMessage (FMessage* message)
{
	if (!message || !message->isMessage (kDeferWrite))
		return 0;
	CmObject* object = message->getObject ("CmString");
	// The kind is checked before the downcast, since the message hands back only a plain CmObject.
	CmString* text = object && object->isKindOf ("CmString") ? static_cast<CmString*> (object) : nullptr;
	if (!text)
		return -1;
	write (text->getText16 ());
	return 1;
}

int32 FConsole::newLine ()
{
	return write (u"\n");
}

int32 FConsole::readLine (String& line)
{
	line.assign (u"");
	char16 c = readChar ();
	while (c != 0 && c != 13)
	{
		line.append (c);
		c = readChar ();
	}
	// Console line input ends in CR LF. For "ab" and Enter, the loop stores two characters, stops
	// at 13, and this read takes the line feed so that the next line does not begin with it.
	if (c == 13)
		readChar ();
	return line.length ();
}

bool FConsole::isValid ()
{
	return false;
}

UPoint& FConsole::getSize (UPoint& size)
{
	return size;
}

void FConsole::clearScreen () {}

void FConsole::clearLine (int32) {}

void FConsole::setForeground (uint32 color)
{
	foreground = color;
}

void FConsole::setBackground (uint32 color)
{
	background = color;
}

void FConsole::swapColors ()
{
	uint32 f = foreground;
	foreground = background;
	background = f;
}

UPoint& FConsole::getCursorPosition (UPoint& position)
{
	return position;
}

void FConsole::setCursorPosition (const UPoint&) {}

void FConsole::showCursor (bool) {}

bool FConsole::isCursorVisible ()
{
	return true;
}

void FConsole::setCursorSize (uint32) {}

int32 FConsole::printf (const char16* format, va_list args)
{
	String text;
	text.vprintf (format, args);
	return write (text.text16 ());
}

int32 FConsole::print (const char16* format, ...)
{
	va_list args;
	va_start (args, format);
	int32 result = printf (format, args);
	va_end (args);
	return result;
}

void FConsole::writeDeferred (const char16* text)
{
	if (!text || !text[0])
		return;
	if (!gMessenger)
	{
		write (text);
		return;
	}
	FMessage* message = new (std::nothrow) FMessage (kDeferWrite);
	if (!message)
		return;
	// The message carries its own copy because the caller's buffer, such as the temporary String
	// in write8, may be gone at delivery. If the copy cannot be made, the message arrives without
	// text and handleMessage answers -1.
	CmString* copy = new (std::nothrow) CmString (text);
	if (copy)
		message->setObject ("CmString", copy, true);
	gMessenger->post (static_cast<CmObject*> (this), message, false, 0);
}

// Code 1 is bright white and 2 to 11 are all plain white. From 12 on, codes come in threes sharing
// a hue with the middle one bright: 12 and 14 give red, 13 red with intensity. Code 0 and those
// above 26 give no bits, which is black.
uint16 FConsole::colorBits (uint32 code)
{
	const uint16 r = FOREGROUND_RED, g = FOREGROUND_GREEN, b = FOREGROUND_BLUE, i = FOREGROUND_INTENSITY;
	if (code == 1)
		return r | g | b | i;
	if (code >= 2 && code <= 11)
		return r | g | b;
	switch (code)
	{
		case 12: case 14: return r;
		case 13: return r | i;
		case 15: case 17: return g;
		case 16: return g | i;
		case 18: case 20: return b;
		case 19: return b | i;
		case 21: case 23: return r | b;
		case 22: return r | b | i;
		case 24: case 26: return r | g;
		case 25: return r | g | i;
		default: return 0;
	}
}

// --- FStdConsole

FStdConsole::FStdConsole ()
: output (GetStdHandle (STD_OUTPUT_HANDLE)), input (GetStdHandle (STD_INPUT_HANDLE)), attribute (7)
{
	// A missing handle may come back as null or as INVALID_HANDLE_VALUE; folding both into null
	// lets the other methods make a single test.
	if (output == INVALID_HANDLE_VALUE)
		output = nullptr;
	if (input == INVALID_HANDLE_VALUE)
		input = nullptr;
}

FStdConsole::FStdConsole (const FStdConsole& other)
: FConsole (other), output (other.output), input (other.input), attribute (other.attribute)
{}

CmObject* FStdConsole::clone ()
{
	return new (std::nothrow) FStdConsole (*this);
}

void FStdConsole::updateAttribute ()
{
	// Background bits sit four places above the foreground's. Background 19 (blue with intensity,
	// 9) and foreground 12 (red, 4) give 0x94.
	attribute = uint16 (colorBits (background) << 4 | colorBits (foreground));
}

void FStdConsole::setForeground (uint32 color)
{
	FConsole::setForeground (color);
	updateAttribute ();
}

void FStdConsole::setBackground (uint32 color)
{
	FConsole::setBackground (color);
	updateAttribute ();
}

void FStdConsole::swapColors ()
{
	// The base exchanges the two fields directly without calling the setters, so the attribute has
	// to be recomputed here.
	FConsole::swapColors ();
	updateAttribute ();
}

int32 FStdConsole::write (const char16* text)
{
	if (!output || !text || !text[0])
		return 0;
	UPoint before;
	getCursorPosition (before);
	DWORD length = 0;
	while (text[length])
		length++;
	DWORD written = 0;
	WriteConsoleW (output, text, length, &written, nullptr);
	UPoint after;
	getCursorPosition (after);
	// No movement means no cells to colour. This also covers output that is no console, where both
	// position queries answer 0, 0.
	if (after == before)
		return int32 (written);

	// Colour the cells just written.
	UPoint size;
	getSize (size);
	// Counts cells in reading order across line ends. With a width of 80, going from column 70 to
	// column 10 of the next row gives 80 - 70 + 10 = 20. A carriage return can make the count
	// negative, which must not reach the unsigned DWORD below.
	int32 cells = (after.point.y - before.point.y) * size.point.x - before.point.x + after.point.x;
	DWORD done = 0;
	if (cells > 0)
		FillConsoleOutputAttribute (output, attribute, DWORD (cells), COORD {SHORT (before.point.x), SHORT (before.point.y)}, &done);
	return int32 (written);
}

char16 FStdConsole::readChar ()
{
	if (!input)
		return 0;
	char16 c = 0;
	DWORD read = 0;
	// A failed read gives 0, which readLine takes as the end of its line.
	if (!ReadConsoleW (input, &c, 1, &read, nullptr) || read != 1)
		return 0;
	return c;
}

UPoint& FStdConsole::getSize (UPoint& size)
{
	size.point.x = size.point.y = 0;
	CONSOLE_SCREEN_BUFFER_INFO info {};
	if (output && GetConsoleScreenBufferInfo (output, &info))
	{
		size.point.x = info.dwSize.X;
		size.point.y = info.dwSize.Y;
	}
	return size;
}

UPoint& FStdConsole::getCursorPosition (UPoint& position)
{
	position.point.x = position.point.y = 0;
	CONSOLE_SCREEN_BUFFER_INFO info {};
	if (output && GetConsoleScreenBufferInfo (output, &info))
	{
		position.point.x = info.dwCursorPosition.X;
		position.point.y = info.dwCursorPosition.Y;
	}
	return position;
}

void FStdConsole::setCursorPosition (const UPoint& position)
{
	if (output)
		SetConsoleCursorPosition (output, COORD {SHORT (position.point.x), SHORT (position.point.y)});
}

// Callers check output first. The fill continues onto following rows when count exceeds the width,
// which clearScreen uses to blank the whole buffer in one call.
void FStdConsole::fillRow (int32 column, int32 row, int32 count)
{
	DWORD done = 0;
	COORD start {SHORT (column), SHORT (row)};
	FillConsoleOutputCharacterW (output, u' ', DWORD (count), start, &done);
	FillConsoleOutputAttribute (output, attribute, DWORD (count), start, &done);
}

void FStdConsole::clearScreen ()
{
	if (!output)
		return;
	UPoint size;
	getSize (size);
	fillRow (0, 0, size.point.x * size.point.y);
	setCursorPosition (UPoint (0, 0));
}

void FStdConsole::clearLine (int32 row)
{
	if (!output)
		return;
	UPoint size;
	getSize (size);
	fillRow (0, row, size.point.x);
	// Leaves the cursor at the row's start; the bar and text modes of FConsoleProgress write from
	// there without positioning it themselves.
	setCursorPosition (UPoint (0, row));
}

void FStdConsole::showCursor (bool state)
{
	if (!output)
		return;
	CONSOLE_CURSOR_INFO info {};
	// Size and visibility are set together by one call, so the present values are read first to
	// keep the size unchanged.
	GetConsoleCursorInfo (output, &info);
	info.bVisible = state ? TRUE : FALSE;
	SetConsoleCursorInfo (output, &info);
}

bool FStdConsole::isCursorVisible ()
{
	CONSOLE_CURSOR_INFO info {};
	return output && GetConsoleCursorInfo (output, &info) && info.bVisible;
}

void FStdConsole::setCursorSize (uint32 sizeCode)
{
	if (!output)
		return;
	CONSOLE_CURSOR_INFO info {};
	GetConsoleCursorInfo (output, &info);
	switch (sizeCode)
	{
		case 0: info.dwSize = 1; break;
		case 1: info.dwSize = 50; break;
		case 2: info.dwSize = 100; break;
		default: break;
	}
	SetConsoleCursorInfo (output, &info);
}

int32 FStdConsole::printf (const char16* format, va_list args)
{
	if (!output)
		return 0;
	return FConsole::printf (format, args);
}

// --- FConsoleProgress

FConsoleProgress::FConsoleProgress (FConsole* console, int32 mode, const char8* title)
: console (console),
  mode (mode),
  home (0, 0),
  title (title),
  spinnerStep (0),
  progressValue (new (std::nothrow) UIntValue (0, 100)),
  textValue (new (std::nothrow) UStringValue)
{
	// The base's value operations (setMinimum, setMaximum) reach the bar's value.
	attachDisplay (progressValue);
	attachText (textValue);
	if (console)
		console->getCursorPosition (home);
}

FConsoleProgress::~FConsoleProgress ()
{
	// Detach before releasing, so the base is not left attached to values this object has given
	// up.
	attachDisplay (nullptr);
	attachText (nullptr);
	if (progressValue)
		progressValue->release ();
	if (textValue)
		textValue->release ();
}

int32 FConsoleProgress::getValue ()
{
	return progressValue ? progressValue->getIntValue () : 0;
}

float FConsoleProgress::getFraction () const
{
	return progressValue ? progressValue->getNormalized () : 0.0f;
}

void FConsoleProgress::begin ()
{
	if (++nestingCount == 1)
		redraw ();
}

void FConsoleProgress::end ()
{
	// Inner pairs only change the count. The outermost end fills the range and empties the text
	// before the last drawing, so each end needs its matching begin.
	if (--nestingCount == 0)
	{
		if (progressValue)
			progressValue->setNormalized (1.0f);
		if (textValue)
			textValue->setString (u"");
		redraw ();
	}
}

void FConsoleProgress::setText (const char16* newText)
{
	if (textValue)
		textValue->setString (newText);
	redraw ();
}

void FConsoleProgress::storeValue (int32 newValue)
{
	if (progressValue)
		progressValue->setIntValue (newValue);
}

void FConsoleProgress::setValue (int32 newValue)
{
	storeValue (newValue);
	redraw ();
}

void FConsoleProgress::addValue (int32 amount)
{
	storeValue (getValue () + amount);
	redraw ();
}

void FConsoleProgress::redraw ()
{
	if (!console)
		return;
	float f = getFraction ();
	switch (mode)
	{
		case kBar:
		{
			console->clearLine (home.point.y);
			UPoint size;
			console->getSize (size);
			// Rounds to the nearest cell: at width 80 and fraction 0.5, n is 40. The label starts
			// at column 36, and since 40 > 36 the bar already reaches under it, so it is printed
			// in swapped colours. At 0.25, n is 20 and the colours stay.
			int32 n = int32 (size.point.x * f + 0.5f);
			String bar;
			bar.assignRepeated (char16 (0x00DB), n);
			console->write (bar.text16 ());
			int32 column = size.point.x / 2 - 4;
			console->setCursorPosition (UPoint (column, home.point.y));
			bool swapped = n > column;
			if (swapped)
				console->swapColors ();
			console->print (u"%.2f %%", double (f) * 100.0);
			// The second swap restores the console's own colours for whatever is written next.
			if (swapped)
				console->swapColors ();
			break;
		}
		case kText:
			console->clearLine (home.point.y);
			console->print (u"(%.2f %%) %s %s...", double (f) * 100.0, title.text16 (), textValue ? textValue->getString ().text16 () : u"");
			break;
		case kSpinner:
		{
			static const char16 spinner[] = u"|/-\\|/-\\";
			char16 c[2] = {spinner[spinnerStep % 8], 0};
			spinnerStep++;
			// Returning to the starting position makes each character overwrite the one before it.
			console->setCursorPosition (home);
			console->write (c);
			break;
		}
		default:
			break;
	}
}
