/*
 * Indexes a byte stream into a table of line offsets, then paints by seeking to the lines near the
 * update rect and reading them afresh, so the text itself is not kept. A new stream rebuilds the
 * table, the table gives the view its height, and painting may widen the view when a line proves
 * longer. The controller makes the viewer inside a scroll view, passes it the streams opened
 * through a file dialog and saves by copying the stream to a temporary file that then replaces the
 * target. Viewer and controller each hold their own reference on the stream.
 */
#include "gui/views/utextstreamviewer.h"

#include "base/fbufferedstream.h"
#include "base/fclassregistry.h"
#include "base/ffilestream.h"
#include "base/fmessage.h"
#include "base/fstream.h"
#include "collect/cmstring.h"
#include "collect/cmtmpstring.h"
#include "gui/app/udesktop.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/usavefailure.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/udrawport.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uiviewelement.h"
#include "gui/utranslator.h"
#include "gui/views/uscrollview.h"
#include "storage/fattrfile.h"
#include "storage/ffiletype.h"
#include "storage/fnfilesystem.h"
#include "storage/fnfilesystemshell.h"
#include "storage/fnpath.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>

MetaClass UKeywordList::metaClass ("UKeywordList", nullptr, nullptr, &CmObject::metaClass);
MetaClass UTextStreamViewer::metaClass ("UTextStreamViewer", nullptr, nullptr, &UView::metaClass);
MetaClass UTextEditController::metaClass ("UTextEditController", nullptr, nullptr, &UValueContainer::metaClass);

namespace textstreamviewer_detail {

constexpr int32 kKeywordColor = 18;
constexpr int32 kKeywordBuckets = 20;
constexpr int32 kCourier = 3;
constexpr int32 kFontSize = 14;
constexpr int32 kWorkAreaBrush = 22;
constexpr uint32 kReadBlock = 10240;
constexpr int32 kOpenForReading = 5;
constexpr int32 kCreateForWriting = 7;
constexpr uint8 kCR = 13;
constexpr uint8 kLF = 10;

FTranslatedString openFileTitle ("Open File");
FTranslatedString saveFileTitle ("Save File");

// The next byte of the reader; false at the end.
bool nextByte (FStream& reader, uint8& byte)
{
	// A failed read counts as the end too, since anything but one byte read gives false.
	return reader.readRaw (&byte, 1) == 1;
}

bool isLetterClass (uint8 byte)
{
	// Bytes from 0xC0 up count as letters, so a word with such accented letters stays one token.
	// The uint8 parameter matters: std::isalpha is undefined for negative values, which a plain
	// char could pass.
	return std::isalpha (byte) || byte >= 0xC0;
}

bool isPrintable (uint8 byte)
{
	// A byte that fails this test, such as a control byte, ends the current token in drawLine and
	// is not drawn itself.
	return std::isalpha (byte) || std::isdigit (byte) || std::ispunct (byte) || isLetterClass (byte);
}

// The selector offers its own list, which it leaves without ownership.
void copyTypes (const CmLinkedList& from, CmLinkedList& to)
{
	// The entries are borrowed, so the source list has to outlive this one.
	to.ownership = 0;
	for (int32 i = 0; i < from.getCount (); i++)
		to.add (from.at (i));
}

} // namespace textstreamviewer_detail

using namespace textstreamviewer_detail;

//------------------------------------------------------------------------------
// UKeywordList
//------------------------------------------------------------------------------

UKeywordList::UKeywordList () : color (kKeywordColor), words (kKeywordBuckets)
{
	// The table owns the strings that addKeyword allocates; nothing else here frees them.
	words.ownership = 1;
}

UKeywordList::UKeywordList (const char8* const* list) : UKeywordList ()
{
	// The delegated constructor has already set colour, buckets and ownership, which must be in
	// place before the first word goes in.
	addKeywords (list);
}

UKeywordList::UKeywordList (const UKeywordList& other) : CmObject (), color (other.color), words (other.words) {}

UKeywordList::~UKeywordList () = default;

CmObject* UKeywordList::clone ()
{
	return new (std::nothrow) UKeywordList (*this);
}

void UKeywordList::addKeyword (const char8* word)
{
	if (word)
		words.add (new CmString (word));
}

void UKeywordList::addKeywords (const char8* const* list)
{
	// The array must end with a null entry, as no count is passed.
	for (int32 i = 0; list && list[i]; i++)
		addKeyword (list[i]);
}

bool UKeywordList::contains (const char8* text) const
{
	if (!text)
		return false;
	// The lookup goes by content, not address: this key on the stack is a different object from
	// the stored string it has to match.
	CmTmpString key (text);
	return words.contains (&key);
}

//------------------------------------------------------------------------------
// UTextStreamViewer
//------------------------------------------------------------------------------

UTextStreamViewer::UTextStreamViewer (const URect& frameRect, FStream* streamToShow)
: UView (frameRect, nullptr), stream (streamToShow), keywords (nullptr), font (kCourier, kFontSize, 0, 0, 1.0f),
  indent (1)
{
	// Room for 1000 lines up front spares small files the repeated growth of the table.
	lineStarts.reserve (1000);
	if (stream)
	{
		// Without a stream the table stays empty and countLines gives 0, whereas an empty stream
		// has one line that starts at 0.
		stream->addRef ();
		buildLineTable ();
	}
	setFocusable (true);
}

UTextStreamViewer::UTextStreamViewer (const UTextStreamViewer& other)
: UView (other), stream (other.stream), keywords (other.keywords), font (other.font), indent (other.indent),
  lineStarts (other.lineStarts)
{
	// Both viewers now move the same read position. That works because indexing, drawing and
	// searching each seek before they read.
	if (stream)
		stream->addRef ();
	if (keywords)
		keywords->addRef ();
}

UTextStreamViewer::~UTextStreamViewer ()
{
	if (stream)
		stream->release ();
	if (keywords)
		keywords->release ();
}

CmObject* UTextStreamViewer::clone ()
{
	return new (std::nothrow) UTextStreamViewer (*this);
}

int64 UTextStreamViewer::getLineStart (int64 line) const
{
	return line >= 0 && line < countLines () ? lineStarts[static_cast<size_t> (line)] : -1;
}

int32 UTextStreamViewer::heightOfLines (int64 lines, int32 lineHeight)
{
	// Besides giving empty input no height, this keeps a zero line height out of the division
	// below.
	if (lines <= 0 || lineHeight <= 0)
		return 0;
	// Dividing the limit avoids an overflowing product. With 14 pixels a line, 153391689 lines
	// give 2147483646; one line more is clamped to INT32_MAX.
	if (lines > INT32_MAX / lineHeight)
		return INT32_MAX;
	return static_cast<int32> (lines * lineHeight);
}

bool UTextStreamViewer::isShownInWindow () const
{
	return isAttached () && isVisible ();
}

// Walks the bytes through a small state machine that accepts CR, LF, CR LF and LF CR as one break
// each. A line start is recorded when the first byte after a break arrives, not at the break
// itself. For "a", CR, LF, "b" the offsets are 0 to 3, and the table becomes 0, 3.
void UTextStreamViewer::buildLineTable ()
{
	lineStarts.clear ();
	lineStarts.push_back (0);
	if (!stream)
		return;
	enum State
	{
		kPlain,
		kAfterCR,
		kAfterLF,
		kAfterCRLF,
		kAfterLFCR
	};
	// Offsets are counted from 0 here, so the stream must be rewound, wherever an earlier reader
	// left it.
	stream->seek (0, FStreamer::kSeekSet);
	FBlockStreamReader reader (stream, kReadBlock);
	State state = kPlain;
	int64 position = 0;
	uint8 byte = 0;
	for (; nextByte (reader, byte); position++)
	{
		switch (state)
		{
		case kPlain:
			state = byte == kCR ? kAfterCR : byte == kLF ? kAfterLF : kPlain;
			break;
		case kAfterCR:
			if (byte == kLF)
				state = kAfterCRLF;
			else
			{
				// A second CR begins an empty line.
				lineStarts.push_back (position);
				state = byte == kCR ? kAfterCR : kPlain;
			}
			break;
		case kAfterLF:
			if (byte == kCR)
				state = kAfterLFCR;
			else
			{
				lineStarts.push_back (position);
				state = byte == kLF ? kAfterLF : kPlain;
			}
			break;
		case kAfterCRLF:
		case kAfterLFCR:
			// The pair is complete, so this byte starts a line even if it is a CR or LF, which
			// then opens the next break. "a", LF, CR, LF, "b" gives 0, 3, 4.
			lineStarts.push_back (position);
			state = byte == kCR ? kAfterCR : byte == kLF ? kAfterLF : kPlain;
			break;
		}
	}
	// A break at the very end starts no further line.
}

void UTextStreamViewer::setStream (FStream* newStream)
{
	// Setting the same stream again does not index it anew, even if its content has changed. The
	// test also keeps the release below from freeing the stream that is about to be stored.
	if (newStream == stream)
		return;
	if (stream)
		stream->release ();
	stream = newStream;
	lineStarts.clear ();
	if (stream)
	{
		stream->addRef ();
		buildLineTable ();
	}
	// A detached viewer needs nothing more now, as attachedToWindow sizes it later.
	if (isShownInWindow ())
	{
		updateSize ();
		if (UView* scroller = getScrollView ())
		{
			auto* scrollView = static_cast<UScrollView*> (scroller);
			scrollView->setHScrollPosition (0);
			scrollView->setVScrollPosition (0);
		}
		invalid ();
	}
}

void UTextStreamViewer::setFont (const UFont& newFont)
{
	// The line table does not depend on the font, but the height does, hence the new size.
	font = newFont;
	if (isShownInWindow ())
	{
		updateSize ();
		invalid ();
	}
}

void UTextStreamViewer::setIndent (int32 blanks)
{
	indent = blanks;
	if (isShownInWindow ())
		invalid ();
}

void UTextStreamViewer::setKeywords (UKeywordList* list)
{
	// Words added to a list that is already set do not cause a redraw through this call.
	if (list == keywords)
		return;
	// The new list is referenced before the old one is let go, in case the old one's release would
	// drop the last hold on it.
	if (list)
		list->addRef ();
	if (keywords)
		keywords->release ();
	keywords = list;
	if (isShownInWindow ())
		invalid ();
}

void UTextStreamViewer::applyFrame (const URect& rect, bool redraw)
{
	// A parent makes the change itself, so it can take part in it; a viewer without one sets its
	// own frame.
	if (parent)
		parent->setSubviewFrame (this, rect, redraw);
	else
		setFrame (rect, redraw);
}

void UTextStreamViewer::updateSize ()
{
	int32 wantedWidth = kWantedWidth;
	// The extra line leaves room below the last baseline. Ten lines of 14 pixels put that baseline
	// at 140, and the view is 154 high for the descenders.
	int32 wantedHeight = heightOfLines (countLines () + 1, font.getSize ());
	if (parent)
	{
		wantedWidth = std::max (wantedWidth, parent->getWidth ());
		wantedHeight = std::max (wantedHeight, parent->getHeight ());
	}
	URect rect (frame);
	// The sum is taken in 64 bits because the height may already be INT32_MAX, and adding a
	// positive top would overflow.
	rect.rect.bottom = static_cast<int32> (std::min<int64> (int64 (rect.rect.top) + wantedHeight, INT32_MAX));
	// The width grows but does not shrink here, which keeps the width that painting found for long
	// lines. The height follows the table both ways.
	if (wantedWidth > frame.rect.getWidth ())
		rect.rect.right = rect.rect.left + wantedWidth;
	applyFrame (rect, false);
}

int32 UTextStreamViewer::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("UpdateSize"))
	{
		if (isShownInWindow ())
			updateSize ();
		return 1;
	}
	return CmObject::handleMessage (message);
}

bool UTextStreamViewer::attachedToWindow (UView* parentView)
{
	// This catches up on setStream and setFont calls made while detached, which skip the sizing.
	updateSize ();
	return UView::attachedToWindow (parentView);
}

bool UTextStreamViewer::mouseDown (const UPoint&)
{
	return true;
}

bool UTextStreamViewer::passRectToSubviews (const URect& rect)
{
	UDrawPort port (this);
	if (!port.getDevice ())
		return true;
	if (UScheme* scheme = UScheme::getMainScheme ())
		port.setBrush (scheme->getBrush (kWorkAreaBrush));
	port.fillRect (rect);
	if (!stream || lineStarts.empty ())
		return true;

	// The keyword font differs just in colour and is made once per paint rather than for each
	// token.
	UFont keywordFont (font);
	if (keywords)
		keywordFont.setColor (keywords->getColor ());
	// At least 1, since the update rect is divided by it below.
	const int32 lineHeight = std::max (font.getSize (), 1);
	port.setFont (font);
	const int32 blankWidth = port.getStringWidth (u" ");

	FBlockStreamReader reader (stream, kReadBlock);
	int32 widest = getWidth ();
	const int64 count = countLines ();
	for (int64 line = std::max (rect.rect.top / lineHeight - 1, 0); line < count; line++)
	{
		const int64 y = (line + 1) * lineHeight;
		if (y > INT32_MAX)
			break;
		widest = std::max (widest, drawLine (port, reader, line, static_cast<int32> (y), blankWidth, keywordFont));
		if ((line - 1) * lineHeight > rect.rect.bottom)
			break;
	}
	// Line widths are known only once drawn, so the view widens here and asks for a redraw.
	// Painting the same lines again finds enough width and stops growing.
	if (widest > getWidth ())
	{
		URect wider (frame);
		wider.rect.right = wider.rect.left + widest;
		applyFrame (wider, true);
	}
	return true;
}

// Splits the line into runs of letters and runs of other printable bytes, and looks up each run as
// a whole. "x1=5;" becomes "x" and "1=5;", so a keyword can match only if it is all letters or has
// none.
int32 UTextStreamViewer::drawLine (UDrawPort& port, FStream& reader, int64 line, int32 y, int32 blankWidth,
                                   const UFont& keywordFont)
{
	int32 x = indent * blankWidth;
	std::string token;
	bool tokenIsLetters = false;
	// Draws the collected run at x and moves x past it. With nothing collected it does nothing, so
	// it can be called at each separator.
	auto drawToken = [&] () {
		if (token.empty ())
			return;
		String text (token.c_str ());  // system code page
		const UFont& tokenFont = keywords && keywords->contains (token.c_str ()) ? keywordFont : font;
		port.setFont (tokenFont);
		port.drawString (text.text16 (), UPoint (x, y));
		x += port.getStringWidth (text.text16 ());
		token.clear ();
	};

	// The seek goes through the block reader, not the stream beneath it, so that the reader's
	// buffer and position stay in step.
	reader.seek (lineStarts[static_cast<size_t> (line)], FStreamer::kSeekSet);
	for (;;)
	{
		uint8 byte = 0;
		if (!nextByte (reader, byte))
			byte = kCR;  // the end of the stream ends the line
		if (isPrintable (byte))
		{
			bool letters = isLetterClass (byte);
			// A change between letters and other bytes ends the run; the byte in hand then starts
			// the next one.
			if (!token.empty () && letters != tokenIsLetters)
				drawToken ();
			if (token.empty ())
				tokenIsLetters = letters;
			token.push_back (static_cast<char> (byte));
			continue;
		}
		drawToken ();
		// Blanks and tabs are not drawn but move x. A tab adds a fixed four blanks wherever it
		// stands, with no tab stops.
		if (byte == ' ')
			x += blankWidth;
		else if (byte == '\t')
			x += 4 * blankWidth;
		else if (byte == kCR || byte == kLF)
			break;
	}
	return x;
}

void UTextStreamViewer::scrollToLine (int64 line)
{
	UView* scroller = getScrollView ();
	if (!scroller)
		return;
	auto* scrollView = static_cast<UScrollView*> (scroller);
	scrollView->setHScrollPosition (0);
	scrollView->setVScrollPosition (heightOfLines (line, font.getSize ()));
}

bool UTextStreamViewer::find (const char8* text, int64 startLine)
{
	if (!stream || !text)
		return false;
	FBlockStreamReader reader (stream, kReadBlock);
	// The search does not wrap round. To go on after a hit, the caller has to start at a later
	// line.
	for (int64 line = std::max<int64> (startLine, 0); line < countLines (); line++)
	{
		reader.seek (lineStarts[static_cast<size_t> (line)], FStreamer::kSeekSet);
		std::string content;
		uint8 byte = 0;
		// The break is left out of the content, so a text that contains CR or LF cannot match.
		while (nextByte (reader, byte) && byte != kCR && byte != kLF)
			content.push_back (static_cast<char> (byte));
		// Raw bytes are compared, so the text must be in the stream's own encoding.
		if (content.find (text) != std::string::npos)
		{
			scrollToLine (line);
			return true;
		}
	}
	return false;
}

//------------------------------------------------------------------------------
// UTextEditController
//------------------------------------------------------------------------------

UTextEditController::UTextEditController (FStream* streamToShow) : stream (streamToShow)
{
	if (stream)
		stream->addRef ();
	// As owner of both values the controller hears of their changes in objectChanged.
	FUnknown* owner = static_cast<CmObject*> (this);
	addPlainValue (owner, kOpenFileTag, "openFile");
	addPlainValue (owner, kSaveFileTag, "saveFile");
	// Set before the first add, so that the list takes its own reference on each type.
	fileTypes.ownership = 2;
	auto* textType = new FFileType (FFileType::getTextFileType ());
	fileTypes.add (textType);
	// The list holds the type now; this drops the reference that came from new.
	textType->release ();
}

UTextEditController::UTextEditController (const UTextEditController& other)
: UValueContainer (other), stream (other.stream), viewer (other.viewer), fileTypes (other.fileTypes)
{
	if (stream)
		stream->addRef ();
	// The cloned values still name the original as their owner.
	FUnknown* owner = static_cast<CmObject*> (this);
	for (int32 tag : {int32 (kOpenFileTag), int32 (kSaveFileTag)})
		if (UValue* own = findValue (tag))
			own->setOwner (owner, tag, false);
}

UTextEditController::~UTextEditController ()
{
	// The viewer is not released, as it is borrowed from the view tree.
	if (stream)
		stream->release ();
}

CmObject* UTextEditController::clone ()
{
	return new (std::nothrow) UTextEditController (*this);
}

void UTextEditController::addFileType (FFileType* type)
{
	if (type)
		fileTypes.add (type);
}

void UTextEditController::setStream (FStream* newStream)
{
	if (newStream != stream)
	{
		if (stream)
			stream->release ();
		stream = newStream;
		if (stream)
			stream->addRef ();
	}
	// Done even for an unchanged stream, which the viewer then ignores. The viewer is borrowed, so
	// it must still exist when this is called.
	if (viewer)
		viewer->setStream (stream);
	updateTitle (nullptr);
}

void UTextEditController::updateTitle (const char16* title)
{
	// The window is looked up on each call rather than kept. Before it exists nothing happens, and
	// "Before Open" sets the title later.
	UWindow* window = gDesktop ? gDesktop->findWindowByController (asController ()) : nullptr;
	if (!window)
		return;
	if (title)
	{
		window->setName16 (title);
		return;
	}
	// The class is tested before the cast, because the stream need not be a file; one that is not
	// gets "Untitled".
	FFileStream* fileStream =
	    stream && stream->isKindOf (FFileStream::classID ()) ? static_cast<FFileStream*> (stream) : nullptr;
	if (fileStream && fileStream->getPath ())
		window->setName16 (fileStream->getPath ()->getName ().text16 ());
	else
		window->setName16 (u"Untitled");
}

int32 UTextEditController::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("Before Open"))
	{
		updateTitle (nullptr);
		return 1;
	}
	return 0;
}

UView* UTextEditController::createView (UIViewElement* element, UIDescription*)
{
	if (!element || element->getName () != ConstString ("editView"))
		return nullptr;
	URect size;
	element->getSizeRect (size);
	// The viewer's frame is relative to the scroll view, so it starts at 0, 0 and takes just the
	// element's size.
	URect viewerFrame (0, 0, size.rect.getWidth (), size.rect.getHeight ());
	// A later call makes another viewer, and setStream then reaches that one alone.
	viewer = new UTextStreamViewer (viewerFrame, stream);
	return new UScrollView (size, kScrollStyle, viewer, kScrollTitleHeight);
}

void UTextEditController::objectChanged (CmObject* object, int32 message)
{
	if (!object || !object->isKindOf (UValue::classID ()))
	{
		UValueContainer::objectChanged (object, message);
		return;
	}
	auto* changed = static_cast<UValue*> (object);
	// A value falling back to 0 is a change as well; without this test it would bring up the
	// dialog a second time.
	if (changed->getIntValue () <= 0)
		return;
	if (changed->getTag () == kOpenFileTag)
		openFile ();
	else if (changed->getTag () == kSaveFileTag)
		saveFile ();
}

void UTextEditController::openFile ()
{
	CmLinkedList offered;
	copyTypes (fileTypes, offered);
	FNPath* chosen =
	    selectFileDialog (openFileTitle.get (), offered.isEmpty () ? nullptr : &offered, 0, nullptr, 0, nullptr);
	if (!chosen)
		return;
	if (FStream* opened = nativeFileSystem ? nativeFileSystem->openStream (chosen, kOpenForReading, nullptr) : nullptr)
	{
		// setStream takes its own reference, so the one from opening is given back afterwards. If
		// the file cannot be opened, the present stream stays shown.
		setStream (opened);
		opened->release ();
	}
	chosen->release ();
}

bool UTextEditController::isShownFile (FNPath* path) const
{
	if (!stream || !path || !stream->isKindOf (FFileStream::classID ()))
		return false;
	FNPath* shown = static_cast<FFileStream*> (stream)->getPath ();
	return shown && *shown == *path;
}

void UTextEditController::saveFile ()
{
	if (!stream)
		return;
	CmLinkedList offered;
	copyTypes (fileTypes, offered);
	FNPath* chosen =
	    selectFolderDialog (saveFileTitle.get (), offered.isEmpty () ? nullptr : &offered, 0, nullptr, 0, nullptr);
	if (!chosen)
		return;
	// Creating the shown file would empty it before it is copied: the file
	// already holds what a save would write.
	bool saved = isShownFile (chosen);
	// Stays 0 if no file system is there to try the save, which still ends in the alert.
	int32 error = 0;
	String kept;
	if (!saved && nativeFileSystem)
	{
		// A file of that name is replaced only by a complete copy.
		FNPath temporary;
		FStream* target = createFileBeside (*chosen, temporary, &error);
		// The copy runs while the arguments are evaluated, before the replacement starts. Without
		// a target it is skipped and false is passed.
		saved = replaceWithWrittenFile (target, temporary, *chosen, target && stream->copyAllTo (target), &error);
		// With this Windows error the replacement file still has its own name, so the written copy
		// lies at the temporary path, which the alert then tells.
		if (!saved && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
			temporary.getFullPath (kept);
	}
	String name (chosen->getName ());
	name.makeWide ();
	// A save that failed tells why and leaves the title to what is shown.
	if (saved)
		updateTitle (name.text16 ());
	else
		alertSaveFailure (name.text16 (), error, kept.isEmpty () ? nullptr : kept.text16 ());
	chosen->release ();
}
