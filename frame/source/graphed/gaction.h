#pragma once
// GAction, the unit in which the editor framework names, does, undoes and
// redoes work; its operations (IActionTarget, GActionTarget); and the filters
// (IActionFilter) with which processors select actions.

#include "base/fstring.h"
#include "base/tarray.h"
#include "collect/cmobject.h"
#include "collect/cmtime.h"

class FMessage;
class FSortedAttributeTable;
class GActionNode;
class GActionProcessorBase;
class IActionFilter;
class IActionTarget;

// Operations taken out of actions by GAction::filter; each entry holds one
// reference, which whoever owns the list releases.
using GActionTargetList = TArray<IActionTarget*>;

// Picks actions and operations. A plain object owned by whoever made it (a
// filtered processor deletes the one it was given).
class IActionFilter
{
public:
	virtual ~IActionFilter () = default;
	// Asked with actions, with the objects of operations and with whatever
	// objects an operation offers instead.
	virtual bool accept (CmObject* object) = 0;
};

// One change that can be done, undone and redone.
class IActionTarget: public FUnknown
{
public:
	// The states of actions and operations.
	enum State : int32
	{
		kReady = 0,
		kExecuted = 1,
		kUndone = 2,
		kNothingToUndo = 3,
		kNotUsable = 4
	};
	enum Mode : int32
	{
		kDo = 0,
		kUndo = 1,
		kRedo = 2
	};

	// Runs the mode and updates the state; false (state 4) on failure.
	virtual bool perform (int32 mode) = 0;
	virtual int32 getState () = 0;
	// False, with nothing written, when the operation has no description.
	virtual bool getDescription (String& text) = 0;
	// Absorbs another operation of the same kind so that one undo reverts both.
	virtual bool merge (IActionTarget* other) = 0;
	// Takes back the merge of other made just before.
	virtual void unmerge (IActionTarget* other) = 0;
	// Whether the filter selects what the operation changes; mode and list
	// come from GAction::filter.
	virtual bool accept (IActionFilter* filter, int32 mode, GActionTargetList* list) = 0;

	static const FUID iid;
};

// The base of concrete operations: subclasses do the change in execute, undo
// and redo. Reference counted; an action holds one reference to each of its
// operations. GUI thread.
class GActionTarget: public CmObject, public IActionTarget
{
public:
	DECLARE_CMCLASS (GActionTarget, CmObject)

	GActionTarget ();
	~GActionTarget () override;

	// FUnknown: IActionTarget, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	virtual bool execute () = 0;
	virtual bool undo () = 0;
	virtual bool redo () = 0;
	virtual void setState (int32 newState);

	// IActionTarget
	bool perform (int32 mode) override;
	int32 getState () override;
	bool getDescription (String& text) override;
	bool merge (IActionTarget* other) override;
	void unmerge (IActionTarget* other) override;
	bool accept (IActionFilter* filter, int32 mode, GActionTargetList* list) override;

	// Performs this operation as a new action of its own through the
	// processor, or the process-wide main one when it is null; false when
	// neither exists or the action did not execute.
	bool perform (const char16* title, GActionProcessorBase* processor);

protected:
	int32 state;
};

// The receiver of performed actions: the command manager installs its own as
// the process-wide one. Not reference counted.
class IActionCommandTarget
{
public:
	// 1 done (or could be done), 0 nobody took it, -1 refused.
	virtual int32 routeMessage (FMessage* message) = 0;

protected:
	~IActionCommandTarget () = default;
};

// A named request (category and name, title, arguments) and an undoable step
// made of ordered operations. Reference counted: made with one reference by
// its builder; a history that records it keeps one of its own. GUI thread.
class GAction: public CmObject
{
public:
	DECLARE_CMCLASS (GAction, CmObject)

	// Null texts give empty ones. No operations, state 4.
	GAction (const char8* category = nullptr, const char8* name = nullptr);
	// Shares the operations; the arguments are cloned, except those marked
	// 0x80. The copy is in no history.
	GAction (const GAction& other);
	~GAction () override;

	CmObject* clone () override;

	const String& getCategory () const { return category; }
	const String& getName () const { return name; }
	const String& getTitle () const { return title; }
	void setCategory (const char8* text);
	void setName (const char8* text);
	void setTitle (const char16* text);

	int32 getState () const { return state; }

	// With shared the caller keeps its reference and the action adds one;
	// otherwise the caller's reference passes to the action. The first
	// operation gives the action its state.
	void addOperation (IActionTarget* operation, bool shared);
	// Borrowed; null for an index out of range.
	IActionTarget* getOperation (int32 index) const;
	int32 countOperations () const { return operations.getCount (); }
	bool hasOperation (IActionTarget* operation) const;

	// The children of the action's history node; 0 outside a history.
	int32 countSuccessors () const;
	// The action of the parent node; null at the top of a history or outside one.
	GAction* getPredecessor () const;
	// The history node that holds the action; null outside a history.
	GActionNode* getNode () const { return node; }
	// When the action was recorded.
	const CmTime& getTime () const { return time; }
	void setTimeNow ();

	// ---- Doing and undoing. Each answers false, changing nothing, in the
	// wrong state, and rolls the operations back when one of them fails.
	bool execute ();
	bool undo ();
	bool redo ();
	// Merges next's operations into this action's, index by index; false,
	// with every merge taken back, when the counts differ or one fails.
	bool merge (GAction* next);
	// Moves the other's operations to the end of this action's and takes over
	// its state.
	bool absorb (GAction* other);
	// Mode 0 tests, mode 1 extracts the selected operations (into list when
	// given); see the source.
	bool filter (IActionFilter* filter, int32 mode, GActionTargetList* list);

	// ---- Arguments. A missing name reads as 0, 0.0 or null.
	// With adopt the caller's reference passes to the action; without it the
	// caller keeps the object alive.
	bool setObject (const char8* name, CmObject* object, bool adopt);
	// Borrowed; a stored interface gives the CmObject behind it, or null.
	CmObject* getObject (const char8* name) const;
	bool setInt (const char8* name, int64 value);
	int64 getInt (const char8* name) const;
	bool setFloat (const char8* name, double value);
	double getFloat (const char8* name) const;
	bool setString (const char8* name, const char16* text);
	const char16* getString (const char8* name) const;
	bool setId (const char8* name, int32 id);
	// 0 unless the value is stored as an identifier.
	int64 getId (const char8* name) const;
	bool removeAttribute (const char8* name);
	void clearArguments ();
	// The table itself, made on first use, for code that stores values with
	// marks; null when it cannot be made.
	FSortedAttributeTable* getArguments ();
	// Kept as the unsigned 32-bit value, so negative codes come back unchanged.
	void setKeyCommand (int32 code);
	int32 getKeyCommand () const;

	// The "GActionDescriptionID" text when set, else the operations'
	// descriptions joined by ", ", cut after 100 characters with " ...".
	bool getDescription (String& text) const;
	// Null or empty removes the stored description.
	void setDescription (const char16* text);

	// ---- As a request
	// "Interpret" (interpret) or "CanInterpret" to the process-wide command
	// target; -1 without one.
	int32 perform (bool interpret);
	static void setCommandTarget (IActionCommandTarget* target);
	static IActionCommandTarget* getCommandTarget ();

	static constexpr const char8* kDescriptionID = "GActionDescriptionID";
	static constexpr const char8* kKeyCommand = "KeyCommand";
	static constexpr int32 kDescriptionLimit = 100;

	GAction& operator= (const GAction&) = delete;

private:
	friend class GActionNode;

	// Takes out and releases the operations in the list.
	void removeOperations (GActionTargetList& remove);

	mutable TArray<IActionTarget*> operations;  // one reference each
	int32 state;
	FString category;
	FString name;
	FString title;
	FSortedAttributeTable* arguments;  // owned; null until the first store
	CmTime time;
	GActionNode* node;  // set and cleared by the node
};
