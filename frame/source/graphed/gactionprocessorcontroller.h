#pragma once
// GActionProcessorController: the controller of the "Edit History" window. It
// holds the processor, the branch the table shows and the filter, publishes
// the dialog's values and conditions, makes the table and the branch view,
// carries out the dialog's commands and tells its dependents what changed.

#include "gui/app/fcontroller.h"

class GActionProcessor;
class IActionFilter;
class UView;
class UWindow;

// Reference counted; the dialog's views and values keep it while the window
// is open, the table definition and the branch view retain it and depend on
// it. Retains its processor and depends on it; owns the fixed filter. GUI
// thread only.
class GActionProcessorController: public UValueContainer
{
public:
	DECLARE_CMCLASS (GActionProcessorController, UValueContainer)

	enum Tag : int32
	{
		kFilterList = 100,
		kActivateSelected = 101,
		kRemoveInactive = 102,
		kBranchesEnabled = 103,
		kPerformUndo = 104,
		kPerformRedo = 105
	};
	// What the controller tells its dependents.
	enum Message : int32
	{
		kHistoryChanged = 1,
		kBranchShown = 1000,
		kProcessorReplaced = 1001,
		kFilterChanged = 1002
	};

	// The built-in dialog description, used when the skin has no template of
	// the name.
	static const char8* const kDialogDescription;

	// Takes over the fixed filter (null: none).
	explicit GActionProcessorController (GActionProcessor* processor = nullptr, IActionFilter* fixedFilter = nullptr);
	// Shares the processor (a reference and a dependency of its own) and the
	// branch; the fixed filter stays with the original, which deletes it.
	GActionProcessorController (const GActionProcessorController& other);
	~GActionProcessorController () override;

	CmObject* clone () override;

	// Brings the processor's history window to the front, or opens one beside
	// the owner (which may be null). False when no window could be made.
	static bool showHistory (GActionProcessor* processor, UWindow* owner);
	// A null name means "UndoRedoDialog". False when no window opened.
	bool runDialog (UView* owner, const char8* templateName);

	// "ModelCompare" with this processor as "Model" answers 1.
	int32 handleMessage (FMessage* message) override;
	void objectChanged (CmObject* changed, int32 message) override;

	// The view builder's questions.
	UValue* getValue (const char8* name) override;
	// The builder binds views other than controls by object name: the values.
	CmObject* getObject (const char8* name) override;
	bool getCondition (const char8* name);
	bool testCondition (const char8* name) override { return getCondition (name); }
	// "matrix" and "branches"; null for other names.
	UView* createView (const char8* name, UIViewElement* element);
	UView* createView (UIViewElement* element, UIDescription* description) override;

	void updateStates ();
	// False when it is the processor already held.
	bool setProcessor (GActionProcessor* processor, bool notify);
	bool setProcessor (GActionProcessor* processor) { return setProcessor (processor, true); }
	// The active path's number turns into -1.
	void selectBranch (int32 branch);
	// Null for none.
	IActionFilter* getCurrentFilter ();
	// Borrowed; null without one.
	GActionProcessor* getProcessor () const { return processor; }
	// -1: the active path.
	int32 getBranch () const { return branch; }

	GActionProcessorController& operator= (const GActionProcessorController&) = delete;

private:
	void addValues ();
	// The warning with "Continue" and "Cancel"; true for "Continue".
	static bool confirmRemovingBranches ();
	void valueChanged (UValue* value);

	GActionProcessor* processor;
	IActionFilter* fixedFilter;  // owned
	bool ownsFixedFilter;
	int32 branch;
};
