#pragma once
// UDragPack: one drag and drop through the GUI framework, the data, the view
// where it began, the view under the mouse that takes part (the target), the
// positions, the feedback, the copy and constrain rules and the drop result;
// and UDragModifierHandler, which tells what the modifier keys mean.

#include "base/fgeometry.h"
#include "collect/cmobject.h"
#include "gui/draw/ugeometry.h"
#include "gui/views/uscrollview.h"

class IDataSource;
class UBitmap;
class UDragFeedback;
class UView;

// Decides which modifiers copy and which constrain; owned by its pack.
class UDragModifierHandler
{
public:
	virtual ~UDragModifierHandler () = default;
	virtual bool isCopy (uint32 modifiers) = 0;
	virtual bool isConstrain (uint32 modifiers) = 0;
};

// Reference counted. At most one pack is current in the process
// (currentPack, without a reference): every constructor makes the new pack
// current and every destructor clears it. The source and the target are not
// counted; the pack depends on its target and forgets it when it is being
// destroyed. A window drag holds one reference of its own. GUI thread only.
class UDragPack: public CmObject
{
public:
	DECLARE_CMCLASS (UDragPack, CmObject)

	enum Flags : uint32
	{
		kExternal = 0x1,
		kMayConstrainVertical = 0x2,
		kLockedVertical = 0x4,
		kMayConstrainHorizontal = 0x8,
		kLockedHorizontal = 0x10,
		kAccepted = 0x20,
		kFeedbackShown = 0x40,
		kCopyAllowed = 0x80,
		kConstrainAlways = 0x100,
		kCopy = 0x200,
		kInWindowDrag = 0x800
	};

	// The options word of the constructors.
	enum Options : uint16
	{
		kOptionConstrainVertical = 0x1,
		kOptionConstrainHorizontal = 0x2,
		kOptionConstrainAlways = 0x4,
		kOptionCopyAllowed = 0x8
	};

	// Modifiers -1: none given, the keyboard is read.
	static constexpr uint32 kReadModifiers = 0xFFFFFFFFu;

	// The object (retained) goes into a new data container.
	UDragPack (CmObject* object, UView* source, uint16 options);
	// Takes over one reference of data.
	UDragPack (IDataSource* data, UView* source, uint16 options);
	// The external pack of a drag from another program; takes over one
	// reference of data.
	explicit UDragPack (IDataSource* data);
	// Never current; holds its own reference to the data, and no feedback
	// nor modifier handler.
	UDragPack (const UDragPack& other);
	~UDragPack () override;

	UDragPack& operator= (const UDragPack&) = delete;

	// Forgets a target that is being destroyed, calling nothing on it.
	void objectChanged (CmObject* changedObject, int32 message) override;
	CmObject* clone () override;

	// The current pack of the process, or null.
	static UDragPack* currentPack;

	// --- Data
	// Takes over one reference of data (null allowed).
	void setData (IDataSource* data);
	// Borrowed.
	IDataSource* getData () const { return data; }
	int32 countItems ();
	// Borrowed; null when the item is not kind of className (when given).
	CmObject* getItem (int32 index, FClassName className = nullptr);
	// The item, converted into className when it is of another class; the
	// caller owns the reference. Null without data, item or conversion.
	CmObject* getConvertedItem (int32 index, FClassName className);

	// --- Source, target and positions
	bool isSource (UView* view) const { return view && view == source; }
	UView* getSource () const { return source; }
	UView* getTarget () const { return target; }
	void setTarget (UView* view);
	UView* getWindow () const { return window; }
	void setDragRect (const URect& rect);
	const URect& getDragRect () const { return dragRect; }
	const UPoint& getRectOffset () const { return rectOffset; }
	// Screen coordinates.
	void getLastPosition (UPoint& where) const { where = lastPosition; }
	const UPoint& getStartPosition () const { return startPosition; }
	void setModifiers (uint32 bits) { lastModifiers = bits; }
	uint32 getModifiers () const { return lastModifiers; }
	void setDropResult (int32 result) { dropResult = result; }
	int32 getDropResult () const { return dropResult; }
	UScroller& getScroller () { return scroller; }

	// Free for drop handlers: the view that took the drop; neither set nor
	// read by the pack.
	CmObject* receiver = nullptr;

	// --- Flags
	uint32 getFlags () const { return flags; }
	bool isExternal () const { return flags & kExternal; }
	void setExternal (bool state) { setFlag (kExternal, state); }
	bool isMayConstrainVertical () const { return flags & kMayConstrainVertical; }
	void setMayConstrainVertical (bool state) { setFlag (kMayConstrainVertical, state); }
	bool isLockedVertical () const { return flags & kLockedVertical; }
	void setLockedVertical (bool state) { setFlag (kLockedVertical, state); }
	bool isMayConstrainHorizontal () const { return flags & kMayConstrainHorizontal; }
	void setMayConstrainHorizontal (bool state) { setFlag (kMayConstrainHorizontal, state); }
	bool isLockedHorizontal () const { return flags & kLockedHorizontal; }
	void setLockedHorizontal (bool state) { setFlag (kLockedHorizontal, state); }
	bool isAccepted () const { return flags & kAccepted; }
	void setAccepted (bool state) { setFlag (kAccepted, state); }
	bool isFeedbackShown () const { return flags & kFeedbackShown; }
	void setFeedbackShown (bool state) { setFlag (kFeedbackShown, state); }
	bool isCopyAllowed () const { return flags & kCopyAllowed; }
	void setCopyAllowed (bool state) { setFlag (kCopyAllowed, state); }
	bool isConstrainAlways () const { return flags & kConstrainAlways; }
	void setConstrainAlways (bool state) { setFlag (kConstrainAlways, state); }
	bool isCopy () const { return flags & kCopy; }
	void setCopy (bool state) { setFlag (kCopy, state); }
	bool isInWindowDrag () const { return flags & kInWindowDrag; }
	void setInWindowDrag (bool state) { setFlag (kInWindowDrag, state); }

	// --- Modifiers
	// Deletes the old handler and keeps the new one.
	void setModifierHandler (UDragModifierHandler* handler);
	bool isCopyModifier (uint32 modifiers);
	bool isConstrainModifier (uint32 modifiers);
	// Whether the view answers "AllowDragConstrain" with 1.
	static bool allowsConstrain (UView* view, UDragPack* pack);

	// --- Feedback (owned)
	UDragFeedback* getFeedback () const { return feedback; }
	void setFeedback (UDragFeedback* newFeedback);
	void removeFeedback ();
	void showFeedback ();
	void hideFeedback ();
	void setFeedbackVisible (bool visible, bool whileScrolling);

	// --- Window drags (the platform's drop targets call these)
	// Takes over one reference of data. Makes an external pack when none is
	// current (its creation reference belongs to the window drag), else adds
	// a reference to the current one. Answers the pack, borrowed.
	static UDragPack* beginWindowDrag (IDataSource* data, UView* window, const UPoint& where);
	void dragOver (const UPoint& where, uint32 modifiers, bool repeatAutoScroll);
	// 0 nothing, 1 moved, 2 copied; ends the window drag.
	int32 drop (const UPoint& where, uint32 modifiers);
	// Releases the window drag's reference: the pack may be gone afterwards.
	void endWindowDrag (const UPoint& where);

	// --- The drag of a source: 0 cancelled or not taken, 1 moved, 2 copied.
	int32 startDrag (UBitmap* image, const UPoint* imageOffset);

private:
	void init (UView* sourceView, uint16 options);
	void setFlag (uint32 flag, bool state) { flags = state ? (flags | flag) : (flags & ~flag); }
	void takeModifiers (uint32 modifiers);
	void updateCopyState ();
	void decideConstrain (uint32 modifiers);
	void autoScroll (const UPoint& where, bool repeat);
	void leaveTarget (const UPoint& where);
	void findTarget (const UPoint& where);
	void feedbackEnter ();
	void feedbackLeave ();
	void feedbackMove (const UPoint& where);
	bool hidesWhileScrolling () const;

	IDataSource* data = nullptr;
	uint32 lastModifiers = 0;
	UDragFeedback* feedback = nullptr;
	UDragModifierHandler* modifierHandler = nullptr;
	URect dragRect {0, 0, 20, 20};
	UPoint lastPosition;
	UPoint startScreenPosition;
	UPoint rectOffset;
	UPoint startPosition;
	UView* target = nullptr;
	UView* source = nullptr;
	UView* window = nullptr;
	UScroller scroller {20};
	uint32 flags = 0;
	int32 dropResult = 0;
};
