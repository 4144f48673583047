#pragma once
// UTextStreamViewer: shows a text stream without loading it, from a table of
// the offsets at which its lines start, drawing only the visible lines token
// by token in a monospaced font, keywords in their own colour. UKeywordList
// holds those keywords. UTextEditController shows a file in such a viewer,
// opens another one and saves a copy, and keeps the window title on the name.

#include "collect/cmhashtable.h"
#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uview.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ufont.h"

#include <vector>

class FFileType;
class FNPath;
class FStream;
class UDrawPort;

// Keywords compared exactly (case counts), with the colour they are drawn in.
class UKeywordList: public CmObject
{
public:
	DECLARE_CMCLASS (UKeywordList, CmObject)

	// Opaque blue.
	UKeywordList ();
	// Then the words of the array up to its null entry.
	explicit UKeywordList (const char8* const* words);
	UKeywordList (const UKeywordList& other);
	~UKeywordList () override;

	CmObject* clone () override;

	void addKeyword (const char8* word);
	// Nothing for a null array.
	void addKeywords (const char8* const* words);
	bool contains (const char8* text) const;

	const UColor& getColor () const { return color; }
	void setColor (const UColor& newColor) { color = newColor; }

private:
	UColor color;
	CmHashTable words;  // owning, of CmString
};

// Reference counted like every view; GUI thread only. The stream is read on
// the GUI thread while drawing; the line table is built once per stream and
// not updated when the stream's content changes.
class UTextStreamViewer: public UView
{
public:
	DECLARE_CMCLASS (UTextStreamViewer, UView)

	static constexpr int32 kWantedWidth = 2500;

	// The stream (may be null) is referenced and indexed.
	UTextStreamViewer (const URect& frame, FStream* stream);
	// The same stream and keywords; a copy of font, indent and line table.
	UTextStreamViewer (const UTextStreamViewer& other);
	~UTextStreamViewer () override;

	CmObject* clone () override;
	// "UpdateSize" sizes the viewer to its lines.
	int32 handleMessage (FMessage* message) override;
	// Draws the lines that meet the rect.
	bool passRectToSubviews (const URect& rect) override;
	// Takes the click, doing nothing with it.
	bool mouseDown (const UPoint& where) override;
	bool attachedToWindow (UView* parentView) override;

	// Another stream is indexed and shown from its start.
	void setStream (FStream* newStream);
	FStream* getStream () const { return stream; }
	void setFont (const UFont& newFont);
	const UFont& getFont () const { return font; }
	// The left margin in blank widths.
	void setIndent (int32 blanks);
	int32 getIndent () const { return indent; }
	// The keyword list (referenced) drawn in its colour; null for none.
	void setKeywords (UKeywordList* list);
	UKeywordList* getKeywords () const { return keywords; }

	// Lines + 1 line heights high and at least 2500 wide, and at least the
	// parent's size.
	void updateSize ();
	void scrollToLine (int64 line);
	// Scrolls to the first line from startLine on that holds the text (case
	// counts); false without a stream or a line that holds it.
	bool find (const char8* text, int64 startLine);

	// A file may hold more lines than an int32 counts.
	int64 countLines () const { return static_cast<int64> (lineStarts.size ()); }
	// The stream offset of the line's start; -1 outside the table.
	int64 getLineStart (int64 line) const;
	// The pixels that lines of lineHeight each take, up to the largest
	// coordinate: some 180 million lines of 12 pixels are taller than that.
	static int32 heightOfLines (int64 lines, int32 lineHeight);

protected:
	void buildLineTable ();
	bool isShownInWindow () const;
	// Draws one line at the baseline y; answers the x reached.
	int32 drawLine (UDrawPort& port, FStream& reader, int64 line, int32 y, int32 blankWidth,
	                const UFont& keywordFont);
	void applyFrame (const URect& rect, bool redraw);

	FStream* stream;
	UKeywordList* keywords;
	UFont font;
	int32 indent;
	std::vector<int64> lineStarts;
};

// The controller of a window showing a file in a text stream viewer; its
// values "openFile" (tag 0) and "saveFile" (tag 1) are driven by buttons.
// Reference counted; GUI thread only.
class UTextEditController: public UValueContainer
{
public:
	DECLARE_CMCLASS (UTextEditController, UValueContainer)

	enum Tags : int32
	{
		kOpenFileTag = 0,
		kSaveFileTag = 1
	};
	static constexpr uint64 kScrollStyle = 0x93;  // hscroll, vscroll, border, transparent
	static constexpr int32 kScrollTitleHeight = 16;

	// The stream (may be null) is referenced; the types start with text files.
	explicit UTextEditController (FStream* stream);
	// The same stream and viewer; a copy of the types.
	UTextEditController (const UTextEditController& other);
	~UTextEditController () override;

	CmObject* clone () override;
	void objectChanged (CmObject* object, int32 message) override;
	// "Before Open" sets the title.
	int32 handleMessage (FMessage* message) override;
	// "editView": a scroll view round a new viewer of the stream.
	UView* createView (UIViewElement* element, UIDescription* description) override;

	// Shared with the caller.
	void addFileType (FFileType* type);
	// Shown in the viewer; the title follows.
	void setStream (FStream* newStream);
	FStream* getStream () const { return stream; }
	// Borrowed; null until createView made it.
	UTextStreamViewer* getViewer () const { return viewer; }
	// The title, or (null) the shown file's name or "Untitled".
	void updateTitle (const char16* title);

protected:
	void openFile ();
	void saveFile ();
	// Whether the path names the file the stream reads.
	bool isShownFile (FNPath* path) const;

	FStream* stream;
	UTextStreamViewer* viewer = nullptr;
	CmLinkedList fileTypes;  // sharing
};
