#pragma once
// The companions of a drag pack: the feedback it draws over its target
// (UDragFeedback, and UDragTextFeedback, a text beside the mouse), the drag
// observers that are told when window drags begin and end (IDragObserver
// and the process-wide observer list), and UGlobalDragObserverView, a view
// that reports every drag event as a message to a listener.

#include "base/fstring.h"
#include "gui/app/uview.h"
#include "gui/draw/ubrush.h"
#include "gui/draw/ufont.h"

class FMessage;
class UDragPack;
class UDrawPort;
class UOverlayDrawing;

// Plain object, owned and deleted by its pack. Positions are screen
// coordinates.
class UDragFeedback
{
public:
	virtual ~UDragFeedback () = default;
	virtual void enter (UDragPack* pack, UView* view) = 0;
	virtual void leave (UDragPack* pack, UView* view) = 0;
	// The drag moved, or its copy state changed.
	virtual void move (UDragPack* pack, UView* view, const UPoint& where) = 0;
	// Whether the pack hides the feedback while it auto-scrolls the view.
	virtual bool hideWhileScrolling () { return true; }
};

// Writes its text (lines split at line feeds) in boxes above and right of
// the mouse, drawn over the view and taken away by invalidation.
class UDragTextFeedback: public UDragFeedback
{
public:
	// Font 2, brush 30 and pen 31 of the main scheme.
	UDragTextFeedback ();
	~UDragTextFeedback () override;
	UDragTextFeedback (const UDragTextFeedback&) = delete;
	UDragTextFeedback& operator= (const UDragTextFeedback&) = delete;

	void enter (UDragPack* pack, UView* view) override;
	void leave (UDragPack* pack, UView* view) override;
	void move (UDragPack* pack, UView* view, const UPoint& where) override;
	bool hideWhileScrolling () override { return true; }

	// Called before each drawing with the mouse in view coordinates; a
	// derived class sets the text here.
	virtual void updateFeedback (UDragPack* pack, UView* view, const UPoint& where);

	void setText (const ConstString& newText) { text = newText; }
	const String& getText () const { return text; }
	// The union of the boxes drawn last (view coordinates); empty after leave.
	const URect& getDirtyRect () const { return dirtyRect; }

protected:
	void drawText (UView* view, const UPoint& where);

	String text;
	UFont font;
	UBrush brush;
	UPen pen;
	int32 inset = 0;
	int32 textAlignment = 1;
	UPoint textOffset {2, -2};
	UOverlayDrawing* overlay;  // draws over the view, erased by invalidation
	URect dirtyRect;
};

// Told of the window drags of every pack. Observers are counted objects.
class IDragObserver: public FUnknown
{
public:
	virtual void dragStarted (UDragPack* pack) = 0;
	virtual void dragFinished (UDragPack* pack) = 0;
	virtual void dragPackChanged (UDragPack* pack) = 0;

	static const FUID iid;
};

// The process-wide observer list holds one reference per entry; walked in
// insertion order (on a copy, so an observer may come or go meanwhile).
void addDragObserver (IDragObserver* observer);
void removeDragObserver (IDragObserver* observer);
// The pack's notifications to every observer.
void notifyDragStarted (UDragPack* pack);
void notifyDragFinished (UDragPack* pack);
void notifyDragPackChanged (UDragPack* pack);
int32 countDragObservers ();

// Sends "GDOVOnDragEnter", "GDOVOnDragLeave", "GDOVOnDragInside", "GDOVOnDrop",
// "GDOVDragStarted", "GDOVDragFinished" and "GDOVDragPackChanged" with the
// object attributes "GDOVView", "GDOVDragPack" and "GDOVDragPos" to its
// listener, whose answer 1 accepts. Without a listener it refuses every drag.
// An observer exactly while attached to a window.
class UGlobalDragObserverView: public UView, public IDragObserver
{
public:
	DECLARE_CMCLASS (UGlobalDragObserverView, UView)

	// Keeps the listener (null allowed) with a reference. It is an
	// IController: its operation after the FUnknown ones (notify) takes the
	// message and answers int32.
	UGlobalDragObserverView (const URect& frame, FUnknown* listener);
	// Holds a reference of its own to the listener.
	UGlobalDragObserverView (const UGlobalDragObserverView& other);
	~UGlobalDragObserverView () override;

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return UView::addRef (); }
	uint32 release () override { return UView::release (); }
	CmObject* clone () override;

	bool onDragEnter (const UPoint& where, UDragPack* pack) override;
	bool onDragLeave (const UPoint& where, UDragPack* pack) override;
	bool onDragInside (const UPoint& where, UDragPack* pack) override;
	// 2 (copied) when the listener answers 1, else 0.
	int32 onDrop (const UPoint& where, UDragPack* pack) override;
	bool removedFromWindow (UView* parent) override;
	bool attachedToWindow (UView* parent) override;

	void dragStarted (UDragPack* pack) override;
	void dragFinished (UDragPack* pack) override;
	void dragPackChanged (UDragPack* pack) override;

	UGlobalDragObserverView& operator= (const UGlobalDragObserverView&) = delete;

private:
	// The listener's answer; -1 without a listener.
	int32 send (const char8* event, UDragPack* pack, const UPoint* where);

	FUnknown* listener;
	bool observing = false;
};
