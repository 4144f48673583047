#pragma once
// UCursor: a named, shareable mouse cursor around a platform cursor, with the
// process-wide cache of named cursors and the reader of cursor files; and
// UCursorView, a view that shows its own cursor while the mouse is over it.
// Reference counted; GUI thread only.

#include "gui/app/uview.h"

class FFileType;
class FStream;
class IPlatformCursor;
class UBitmap;
class UPoint;

class UCursor: public CmObject
{
public:
	DECLARE_CMCLASS (UCursor, CmObject)

	// Takes over the caller's reference to the platform cursor (null allowed).
	explicit UCursor (IPlatformCursor* platformCursor);
	// Shares the platform cursor with a reference of its own.
	UCursor (const UCursor& other);
	~UCursor () override;

	CmObject* clone () override;

	// The cached cursor of the name, or a system cursor made and cached on
	// first use; null for an unknown name. Borrowed: the cache keeps it.
	static UCursor* getCursor (const char8* name);
	// Shows the named cursor; nothing when it cannot be made.
	static void showCursor (const char8* name);
	// Caches the cursor under the name with a reference of its own, replacing
	// an earlier entry.
	static void registerCursor (UCursor* cursor, const char8* name);
	// New references (the caller releases them), or null.
	static UCursor* createFromBitmap (UBitmap* bitmap, const UPoint& hotspot);
	// Reads a monochrome 32 x 32 cursor file. Null when the stream is not of
	// the cursor file type, the file does not match the format, ends early or
	// has no 32 x 32 image the platform accepts.
	static UCursor* loadCursorFile (FStream* stream);
	// The file type of cursor files ("curs", "cur").
	static const FFileType& getFileType ();
	// Borrowed; null when the object is not a cursor.
	static UCursor* castFrom (CmObject* object);

	// Makes this the screen's cursor (nothing without a platform cursor).
	void show ();
	IPlatformCursor* getPlatformCursor () const { return platformCursor; }

	UCursor& operator= (const UCursor&) = delete;

private:
	IPlatformCursor* platformCursor;
};

class UCursorView: public UView
{
public:
	DECLARE_CMCLASS (UCursorView, UView)

	// Keeps a reference to the cursor (null allowed).
	UCursorView (const URect& frame, UCursor* cursor, const char8* name);
	UCursorView (const UCursorView& other);
	~UCursorView () override;

	CmObject* clone () override;
	// Sets the view's cursor as the screen's (true); false without a cursor.
	bool onMouseEnter (const UPoint& where) override;

	UCursor* getCursor () const { return cursor; }

	UCursorView& operator= (const UCursorView&) = delete;

private:
	UCursor* cursor = nullptr;
};
