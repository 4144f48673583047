#pragma once
// The edit controllers of an editor window: GEditController, the window's
// controller holding the edit units and the shared tool selection;
// GEditUnitController, one unit with its viewers, tools and current tool; and
// the frame view GEditFrame of a unit.

#include "collect/cmlinkedlist.h"
#include "gui/app/fcontroller.h"
#include "gui/app/uview.h"
#include "gui/app/uwindowcontroller.h"

class FAttributes;
class FDefaults;
class GAction;
class GActionProcessorBase;
class GEditController;
class GManipulator;
class GTool;
class GViewer;
class String;
class UIntValue;
class UMenu;
class UPoint;
class UWindow;

// Lets a window store and restore the state of its controller with its own.
class IWindowStateOwner: public FUnknown
{
public:
	virtual bool storeState (UWindow* window, FAttributes* attributes) = 0;
	virtual bool restoreState (UWindow* window, FAttributes* attributes) = 0;

	static const FUID iid;
};

// Gives the undo history of whatever a window or view shows.
class IActionProcessorOwner: public FUnknown
{
public:
	// Borrowed; null when there is none.
	virtual GActionProcessorBase* getActionProcessor () = 0;

	static const FUID iid;
};

// One unit of an editor. Identity object, reference counted. Counts its
// viewers and tools; the edit controller and the frame view are not counted.
// Each viewer that takes tools holds its own copy of the current tool. GUI
// thread only.
class GEditUnitController: public FController
{
public:
	DECLARE_CMCLASS (GEditUnitController, FController)

	GEditUnitController ();
	// The same edit controller, view and viewers; clones of the tools.
	GEditUnitController (const GEditUnitController& other);
	~GEditUnitController () override;

	// The object when it is a unit, else null.
	static GEditUnitController* cast (CmObject* object);

	// Editors override these questions; see the source for the defaults.
	virtual UView* createView (const URect& rect);
	using FController::createView;
	virtual int32 getDefaultWidth () { return 300; }
	// height and width of the smallest window; false: no wish.
	virtual bool getMinimumSize (int32& height, int32& width);
	virtual UView* createToolBar ();
	virtual bool getTitle (String& title);
	virtual bool getHelpTopic (String& topic);
	virtual bool getDefaultsName (String& name, int32& version);
	virtual void activated (bool state);
	// False when it already is the active unit or there is no edit controller.
	virtual bool activate ();
	virtual bool isActive ();
	virtual void windowActivated (bool state);
	// Moves the viewer to the front of the list.
	virtual void setActiveViewer (GViewer* viewer);
	virtual bool canClose ();
	// Each viewer that takes tools gets its own copy; null removes them.
	virtual bool setCurrentTool (GTool* tool);
	// Calls setUnitController (this) back.
	virtual void addViewer (GViewer* viewer);
	// Detaches the viewer when it was in the list.
	virtual void removeViewer (GViewer* viewer);
	// Null out of range.
	virtual GViewer* getViewer (int32 index);
	// The first visible and enabled viewer; borrowed.
	virtual GViewer* getActiveViewer ();
	virtual bool invalidateViewers ();
	virtual UView* getView ();
	virtual GEditController* getEditController ();
	virtual void setEditController (GEditController* controller);
	virtual void setView (UView* frameView);
	// The cross hair of one viewer was shown, moved or hidden; the others follow.
	virtual void crossHairShown (const UPoint& where, CmObject* context, GViewer* source);
	virtual void crossHairMoved (const UPoint& where, CmObject* context, GViewer* source);
	virtual void hideCrossHairs (GViewer* except);
	virtual void manipulatorStarted (GManipulator*) {}
	virtual UWindow* getWindow ();

	void objectChanged (CmObject* changedObject, int32 message) override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// The active viewer first; see the source for how the answers fold.
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// The unit's settings group; null without a name.
	FDefaults* getDefaults ();
	// Takes over the caller's reference.
	void addTool (GTool* tool);
	CmLinkedList& getTools () { return tools; }
	CmLinkedList& getViewers () { return viewers; }
	GTool* getCurrentTool () const { return currentTool; }
	GEditController* getEditControllerField () const { return editController; }
	// "Left", "Add Left", ... "Top", "Bottom": a virtual key and whether the
	// selection is extended; false for any other name.
	static bool parseDirection (const char8* name, int32& virtualKey, bool& extend);

	GEditUnitController& operator= (const GEditUnitController&) = delete;

private:
	void giveToolTo (GViewer* viewer);

	GEditController* editController = nullptr;  // not counted
	UView* view = nullptr;                      // not counted
	CmLinkedList viewers;                       // counting, most recently active first
	CmLinkedList tools;                         // owning
	GTool* currentTool = nullptr;               // counted
};

// The controller of an editor window. Identity object, reference counted.
// Owns its units; the active unit is one of them. Shares its tool value and
// action processor with its copies. GUI thread only.
class GEditController: public FController, public IWindowStateOwner, public IActionProcessorOwner
{
public:
	DECLARE_CMCLASS (GEditController, FController)

	enum EditFlags : uint32
	{
		kNoContextMenu = 0x1,
		kNoActionProcessor = 0x2
	};
	static constexpr int32 kToolValueTag = 500000;

	GEditController ();
	GEditController (const GEditController& other);
	~GEditController () override;

	// The edit controller behind a window's controller interface, or null.
	static GEditController* castFromController (FUnknown* controller);

	// FUnknown
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	virtual UWindow* createWindow (const URect& rect, int32 styleFlags);
	virtual UView* createFrameView (const URect& rect);
	virtual UView* createToolBar ();
	virtual UView* createUnitView (const URect& rect);
	// left = minimum width, top = minimum height, right and bottom the maximum.
	virtual bool getSizeLimits (URect& rect);
	virtual void windowResized (const URect& oldSize, const URect& newSize);
	virtual bool getTitle (String& title);
	virtual bool getDefaultsName (String& name, int32& version);
	virtual void updateTitle ();
	virtual bool getHelpTopic (String& topic);
	// Takes over the caller's reference when added.
	virtual bool addUnit (GEditUnitController* unit);
	virtual bool removeUnit (GEditUnitController* unit);
	virtual bool setActiveUnit (GEditUnitController* unit);
	// Takes over the caller's reference.
	virtual void setActionProcessor (GActionProcessorBase* processor);
	// A viewer's gesture or drag began (true) or ended (false).
	virtual void trackingChanged (bool tracking);
	virtual bool windowActivated (bool state);
	// Replaces the frame view's "__Toolbar__"; null only removes it.
	virtual bool installToolBar (UView* toolBar, UView* frameView);
	// Borrowed; null with an empty tool list.
	virtual GTool* getCurrentTool ();
	virtual void setTool (GTool* tool);
	// The "Tool" commands; false when the name matches no tool.
	virtual bool performToolAction (GAction* action, bool checkOnly);

	void objectChanged (CmObject* changedObject, int32 message) override;
	// Each unit as one entry of the sub list "Controller".
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	int32 handleMessage (FMessage* message) override;
	CmObject* clone () override;

	// IController
	int32 notify (FMessage* message) override;
	UValue* getValue (const char8* name) override;
	bool testCondition (const char8* name) override;
	IController* getController (const char8* name) override;
	UView* createView (UIViewElement* element, UIDescription* description) override;
	UView* verifyView (UView* view, UIViewElement* element) override;
	void templateViewCreated (UView* view, UIViewElement* element) override;

	// IWindowStateOwner
	bool storeState (UWindow* window, FAttributes* attributes) override;
	bool restoreState (UWindow* window, FAttributes* attributes) override;

	// IActionProcessorOwner
	GActionProcessorBase* getActionProcessor () override;

	// The tools of the units, one per exact class, the first unit's winning.
	bool collectTools (CmLinkedList& list, bool withHidden);
	bool hasUnitWithSeveralTools ();
	void selectToolIndex (int32 index);
	void selectToolOfClass (const char8* className);
	int32 getToolOptionIndex ();
	void setToolOptionIndex (int32 index);
	void updateToolRange ();
	void refreshToolUnderMouse ();
	UWindow* findWindow ();
	FDefaults* getDefaults ();
	bool storeToolState (FAttributes* attributes);
	bool restoreToolState (FAttributes* attributes);
	GEditUnitController* getUnit (int32 index) const;
	GEditUnitController* getActiveUnit () const { return activeUnit; }
	int32 countUnits () const { return units.getCount (); }
	void appendToolCommands (UMenu* menu);
	UView* findToolBar (UView* frameView);
	UView* findFrameView ();
	bool storeViewState (FAttributes* attributes);
	bool restoreViewState (FAttributes* attributes);
	UIntValue* getToolValue () const { return toolValue; }
	uint32 getEditFlags () const { return editFlags; }
	void setEditFlags (uint32 flags) { editFlags = flags; }

	// The preference "Popup Toolbox on right Click".
	static void registerPreferences ();
	static bool popupToolboxOnRightClick;
	// Set while a right click turns into a tool popup.
	static bool isRightClickPending () { return rightClickPending; }

	GEditController& operator= (const GEditController&) = delete;

	// A radio group of one tool button per tool, bound to the tool value;
	// null without tools or without the description's "ToolBarSwitches".
	UView* createToolGroup (const URect& sizeRect);
	// Copies what the controller can carry out of one menu of the menu bar
	// (or a sub-menu) into the context menu; needSeparator is shared by the
	// whole walk. Null parent: the items go to the context menu.
	static void copyMenuForController (UMenu* contextMenu, UMenu* menu, GEditController* controller,
	                                   bool& needSeparator, UMenu* parentSubMenu);

protected:
	// A tool popup at the mouse; it belongs to the window system once shown.
	virtual void openToolPopup (bool pressHeld);
	// The menu-bar commands the controller can carry out, then the active
	// unit's items: -1 cancels the menu, 1 handled.
	virtual int32 contributeToContextMenu (FMessage* message);

private:
	// 0 when the right click does not apply.
	int32 handleRightClick (FMessage* message);
	int32 passToUnits (FMessage* message);
	void sendToAllUnits (FMessage* message);

	static bool rightClickPending;

	GActionProcessorBase* actionProcessor = nullptr;  // counted
	UIntValue* toolValue = nullptr;                    // counted, shared with copies
	UWindowController windowController;
	uint32 editFlags = 0;
	CmLinkedList units;                     // owning
	GEditUnitController* activeUnit = nullptr;  // not counted
};

// The frame view of one edit unit. Registers itself as the unit's view and
// makes the unit active when it is clicked or asked for a context menu. The
// unit is not counted. Reference counted like every view; GUI thread only.
class GEditFrame: public UView
{
public:
	DECLARE_CMCLASS (GEditFrame, UView)

	GEditFrame ();
	// Tells the unit setView (this) when there is one.
	GEditFrame (const URect& frame, GEditUnitController* unit);
	// The same unit, without registering with it.
	GEditFrame (const GEditFrame& other);
	// Clears the unit's view only while it is this frame.
	~GEditFrame () override;

	CmObject* clone () override;
	// "ContextMenu" activates the unit and goes on to the parents (0).
	int32 handleMessage (FMessage* message) override;
	bool mouseDown (const UPoint& where) override;

	GEditUnitController* getUnitController () const { return unit; }
	// Null without a unit.
	GEditController* getEditController () const;
	// The first of the unit's viewers whose visible part holds the mouse; null
	// without a unit or window.
	GViewer* findViewerUnderMouse ();

	GEditFrame& operator= (const GEditFrame&) = delete;

private:
	GEditUnitController* unit = nullptr;  // not counted
};
