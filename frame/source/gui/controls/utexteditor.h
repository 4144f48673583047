#pragma once
// The shared text of the text editor: UTextEditorBuffer, one text kept
// outside any editing control, and UTextEditorValue, the value through which
// an editor control is bound to a buffer.

#include "collect/cmbuffer.h"
#include "gui/app/uvalue.h"

class FStream;
class String;
class UTextEditorView;

// One text, UTF-16 ("wide") or narrow, with "\n" line ends. A text fetched
// from a view or set by a value ends with a NUL character that counts in the
// used size. Reference counted; shared by values, views and their holders.
// The view is not held: it binds and unbinds itself. GUI thread only.
class UTextEditorBuffer: public CmBuffer
{
public:
	DECLARE_CMCLASS (UTextEditorBuffer, CmBuffer)

	explicit UTextEditorBuffer (bool wide = true);
	// Content, view link, cursor and width.
	UTextEditorBuffer (const UTextEditorBuffer& other);
	~UTextEditorBuffer () override;

	// Of Buffer: convert the content and set the width; false, unchanged,
	// when the conversion fails. True at once when the width is already so.
	bool toWideString (int32 codePage) override;
	bool toMultiByteString (int32 codePage) override;

	// Class version 1: five zero words and the attribute tree; version 0 is
	// the legacy buffer form with the cursor, widened from code page 0.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "Cursor" and "Text" (the view's text first when one is bound).
	bool storeAttributes (FAttributes* attributes) override;
	// The legacy "Data" when not empty, else "Text"; then "Cursor".
	bool restoreAttributes (FAttributes* attributes) override;
	UTextEditorBuffer* clone () override;

	// Content and width (not view or cursor).
	void assign (const UTextEditorBuffer& other);
	void clear (bool wide);
	bool isWide () const { return wide; }
	int32 getCursor () const { return cursor; }
	void setCursor (int32 position) { cursor = position; }
	UTextEditorView* getView () const { return view; }
	void setView (UTextEditorView* newView) { view = newView; }
	void detachView () { view = nullptr; }

	// Widens a narrow UTF-8 content: one that starts with the byte order mark
	// (removed) or names encoding="utf-8" within its first 128 bytes.
	void detectEncoding ();
	// The text up to its NUL with CR LF line ends, converted to the output's
	// width (UTF-8 when narrow, code page 0 when wide); the NUL is not
	// written. Nothing is written when the conversion fails.
	bool saveText (FStream& stream, bool wideOutput);
	// At most maxChars characters from the first one that is no blank, line
	// break or tab; line breaks and tabs as blanks, trimmed; false when that
	// leaves nothing.
	bool getSummary (String& out, int32 maxChars) const;
	bool hasLettersOrDigits () const;
	// The bound view shows the content (after detectEncoding).
	void showInView ();
	// The bound view's text and cursor replace the content and cursor.
	void takeFromView ();

	// The characters of the content up to its first NUL.
	int32 countCharacters () const;

private:
	// The view's text in the buffer's own width.
	void fetchFromView ();

	UTextEditorView* view = nullptr;  // not counted
	int32 cursor = 0;
	bool wide = true;
};

// Appending to a text editor value; shares the value's reference count.
class ITextEditorValue: public FUnknown
{
public:
	// At the end of the text (before its terminator); the bound view shows it
	// and with moveCursorToEnd puts its cursor after it.
	virtual void appendText (const char16* text, bool moveCursorToEnd) = 0;

	static const FUID iid;
};

// Holds one reference on its buffer; copies share it. GUI thread only.
class UTextEditorValue: public UValue, public ITextEditorValue
{
public:
	DECLARE_CMCLASS (UTextEditorValue, UValue)

	// Null makes a new wide buffer.
	explicit UTextEditorValue (UTextEditorBuffer* buffer = nullptr);
	UTextEditorValue (const UTextEditorValue& other);
	~UTextEditorValue () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UValue::addRef (); }
	uint32 release () override { return UValue::release (); }
	CmObject* clone () override;

	// The buffer's text up to its NUL; nothing without a buffer.
	void toString (String& text) override;
	void getString (String& text) { toString (text); }
	// The buffer becomes wide and holds the text; its view shows it.
	tresult setText (const char16* text) override;
	void setString (const char16* text) { setText (text); }

	// ITextEditorValue
	void appendText (const char16* text, bool moveCursorToEnd) override;

	// Borrowed; may be null.
	UTextEditorBuffer* getBuffer () const { return buffer; }
	// Null allowed.
	void setBuffer (UTextEditorBuffer* newBuffer);

private:
	UTextEditorBuffer* buffer = nullptr;
};
