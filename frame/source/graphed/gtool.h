#pragma once
// GTool: what a mouse press in an editor viewer means; it makes the
// manipulator for a press and gives the cursor and cross-hair wishes while
// the mouse hovers. GToolOption: one option of a tool (name, tag, icon,
// cursor). GSelectTool's edit-modifier lookups for drag and drop.

#include "base/fstring.h"
#include "collect/cmlinkedlist.h"

class GManipulator;
class GToolPanel;
class GViewer;
class UBitmap;
class UCursor;
class UPoint;

// Value-like option, reference counted; holds references to icon and cursor.
class GToolOption: public CmObject
{
public:
	DECLARE_CMCLASS (GToolOption, CmObject)

	GToolOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor);
	GToolOption (const GToolOption& other);
	~GToolOption () override;

	CmObject* clone () override;

	const FString& getName () const { return name; }
	int32 getTag () const { return tag; }
	UBitmap* getIcon () const { return icon; }
	UCursor* getCursor () const { return cursor; }

	GToolOption& operator= (const GToolOption&) = delete;

private:
	FString name;
	int32 tag;
	UBitmap* icon;
	UCursor* cursor;
};

// Identity object, reference counted. A tool belongs to an edit unit
// controller; viewers hold copies of it. The viewer is not counted. GUI
// thread only.
class GTool: public CmObject
{
public:
	DECLARE_CMCLASS (GTool, CmObject)

	enum Flags : uint32
	{
		kHidden = 0x2,
		kOffersPalette = 0x20
	};

	enum CursorShape : int32
	{
		kNoShape = 0,
		kSizeHorizontal = 1,
		kSizeVertical = 2,
		kSizeSwNe = 3,
		kSizeNwSe = 4,
		kPencil = 5
	};

	explicit GTool (GViewer* viewer = nullptr);
	// Copies the settings, not the viewer, the modifiers nor the panel; shares
	// the options.
	GTool (const GTool& other);
	~GTool () override;

	void objectChanged (CmObject* changedObject, int32 message) override;

	// Null: the press does nothing. The caller owns the manipulator.
	virtual GManipulator* createManipulator (GViewer* viewer, const UPoint& where);
	virtual bool finishManipulation (GManipulator* manipulator);
	// Sends "ToolConfigure" to a new viewer unless optionTag is -1.
	virtual void setViewer (GViewer* newViewer);
	virtual GViewer* getViewer () const;
	virtual void mouseMoved (const UPoint& where, bool inside);
	// Borrowed; null keeps the viewer's default cursor.
	virtual UCursor* getCursor (const UPoint& where);
	virtual UBitmap* getIcon ();
	virtual const char16* getTitle () = 0;
	virtual const char16* getDisplayTitle ();
	virtual void setDisplayTitle (const char16* text);
	virtual bool setSelectionKinds (uint32 mask);
	virtual bool usesCrossHair () const;
	virtual void setUsesCrossHair (bool state);
	virtual bool showsVerticalLine () const;
	virtual void setShowsVerticalLine (bool state);
	virtual bool showsHorizontalLine () const;
	virtual void setShowsHorizontalLine (bool state);
	virtual bool isCrossHairActive () const;
	virtual void setCrossHairActive (bool state);
	virtual bool queryTrue () const { return true; }
	virtual bool queryFalse () const { return false; }
	virtual const char8* getCommandName () = 0;
	virtual void setOptionTag (int32 tag);
	// Opens the option palette unless one is open or there are no options.
	virtual void openOptionPanel (CmObject* owner);
	// The tool's button was switched on or off; an open palette follows.
	virtual void setSelected (bool selected);

	void addOption (const char16* name, int32 tag, UBitmap* icon, UCursor* cursor);
	int32 countOptions () const { return options.getCount (); }
	// Borrowed; null out of range.
	GToolOption* getOption (int32 index) const;
	bool hasOption (const char16* name, int32 tag) const;
	// -1 when no option has the current tag.
	int32 getOptionIndex () const;
	void selectOption (int32 index);
	// Borrowed; null when none is open.
	GToolPanel* getOptionPanel () const { return optionPanel; }
	int32 getOptionTag () const { return optionTag; }
	uint32 getSelectionKinds () const { return selectionKinds; }
	int32 getCursorShape () const { return cursorShape; }
	// True when the shape changed.
	bool setCursorShape (int32 shape);
	uint32 getModifiers () const { return modifiers; }
	void setModifiers (uint32 bits) { modifiers = bits; }
	uint32 getToolFlags () const { return toolFlags; }
	void setFlag1 (bool state) { setToolFlag (0x1, state); }
	void setFlag8 (bool state) { setToolFlag (0x8, state); }
	void setFlag40 (bool state) { setToolFlag (0x40, state); }
	void setFlag80 (bool state) { setToolFlag (0x80, state); }
	void setFlag100 (bool state) { setToolFlag (0x100, state); }
	void setFlag200 (bool state) { setToolFlag (0x200, state); }
	bool offersPalette () const { return (toolFlags & kOffersPalette) != 0; }
	bool isHidden () const { return (toolFlags & kHidden) != 0; }

	GTool& operator= (const GTool&) = delete;

protected:
	void setToolFlag (uint32 flag, bool state) { toolFlags = state ? (toolFlags | flag) : (toolFlags & ~flag); }
	// The option whose tag is the current one; null for a negative tag.
	GToolOption* findCurrentOption () const;
	void sendConfiguration ();

	uint32 modifiers = 0;
	uint32 toolFlags = 0;
	bool usesCrossHairFlag = false;
	bool crossHairActive = false;
	bool verticalLine = true;
	bool horizontalLine = true;
	GViewer* viewer;
	CmLinkedList options;  // sharing: each option holds one reference for the list
	int32 optionTag = 0;
	int32 cursorShape = 0;
	uint32 selectionKinds = 0;
	GToolPanel* optionPanel = nullptr;  // not counted; the tool is its dependent
};

class GSelection;
class UDragPack;

// Click, toggle and rubber-band selection, drag and drop of the selection and
// the double-click "Edit"/"Open". Also the select tool's lookups in the
// edit-modifier pool.
class GSelectTool: public GTool
{
public:
	DECLARE_CMCLASS (GSelectTool, GTool)

	explicit GSelectTool (GViewer* viewer = nullptr, bool flag = false);
	GSelectTool (const GSelectTool& other);

	CmObject* clone () override;
	GManipulator* createManipulator (GViewer* viewer, const UPoint& where) override;
	void mouseMoved (const UPoint& where, bool inside) override;
	UBitmap* getIcon () override;
	const char16* getTitle () override;
	const char16* getDisplayTitle () override;
	void setDisplayTitle (const char16* text) override;
	const char8* getCommandName () override;
	// Makes the object the only selected one; see the source for the answer.
	virtual bool selectObject (CmObject* object, bool exclusive);

	// A new "Drag & Drop" set in the pool.
	static void registerDragModifiers (uint32 copy, uint32 sharedCopy, uint32 constraint);
	// The keys of an action of the set "Select Tool", made when missing.
	static void setModifiers (const char8* action, uint32 keys);
	// The action's keys are set and are exactly the keys held now.
	static bool isModifierHeld (const char8* action);
	// "Copy" of "Drag & Drop"; 0x2 without that set, 0 when it lacks the entry.
	static uint32 getCopyModifiers ();
	// "Shared Copy"; 0x3 without the set.
	static uint32 getSharedCopyModifiers ();
	// "Constraint Direction"; 0x4 without the set.
	static uint32 getConstraintModifiers ();

protected:
	void toggle (CmObject* object);
	void startDrag (CmObject* object);
	GManipulator* click (CmObject* object, bool toggles);

	FString displayTitle;
};

// Drags the edges of an object's rectangle.
class GSizeTool: public GTool
{
public:
	DECLARE_CMCLASS (GSizeTool, GTool)

	explicit GSizeTool (GViewer* viewer = nullptr, uint32 sizeFlags = 0);
	GSizeTool (const GSizeTool& other);

	CmObject* clone () override;
	GManipulator* createManipulator (GViewer* viewer, const UPoint& where) override;
	// "size-vertical" over one edge, "arrow" for corners and elsewhere.
	UCursor* getCursor (const UPoint& where) override;
	UBitmap* getIcon () override;
	const char16* getTitle () override;
	const char8* getCommandName () override;

	uint32 getSizeFlags () const { return sizeFlags; }

protected:
	uint32 sizeFlags;
};

// Direct drawing with the pencil cursor and a cross hair.
class GDrawTool: public GTool
{
public:
	DECLARE_CMCLASS (GDrawTool, GTool)

	explicit GDrawTool (GViewer* viewer = nullptr);
	GDrawTool (const GDrawTool& other);

	CmObject* clone () override;
	GManipulator* createManipulator (GViewer* viewer, const UPoint& where) override;
	UCursor* getCursor (const UPoint& where) override;
	UBitmap* getIcon () override;
	const char16* getTitle () override;
	const char16* getDisplayTitle () override;
	void setDisplayTitle (const char16* text) override;
	const char8* getCommandName () override;
	bool queryFalse () const override { return true; }

protected:
	FString displayTitle;
};

// Draws a line.
class GLineTool: public GTool
{
public:
	DECLARE_CMCLASS (GLineTool, GTool)

	explicit GLineTool (GViewer* viewer = nullptr);
	GLineTool (const GLineTool& other);

	CmObject* clone () override;
	GManipulator* createManipulator (GViewer* viewer, const UPoint& where) override;
	UCursor* getCursor (const UPoint& where) override;
	UBitmap* getIcon () override;
	const char16* getTitle () override;
	const char8* getCommandName () override;
};
