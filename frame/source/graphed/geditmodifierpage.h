#pragma once
// The preference page "Tool Modifiers": GEditModifierPreference over a working
// copy of the global edit-modifier pool, its view GEditModifierView and the
// table definition GEditModifierDef of one set's actions.

#include "graphed/gpreference.h"
#include "gui/app/uview.h"
#include "gui/views/umatrixview.h"

class GEditModifierPool;
class GEditModifiers;
class UStringList;
class UTextDisplay;

// Shows a set's actions: column 0 the action, column 1 its modifiers.
class GEditModifierDef: public UMatrixDef
{
public:
	GEditModifierDef () = default;

	// Null shows nothing. The set is not retained.
	void setModifiers (GEditModifiers* set);
	// Gives the selected action these bits, after asking when another action
	// of the set has them.
	void assignModifiers (int32 modifiers);
	bool drawCell (UDrawDevice& port, const URect& rect, int32 column, int32 row) override;

	GEditModifiers* getModifiers () const { return modifiers; }
	// The text of a cell as drawn; empty without a set.
	static void getCellText (GEditModifiers* set, int32 column, int32 row, String& text);

private:
	GEditModifiers* modifiers = nullptr;
};

// Set list, action table, the keys held now and "Assign".
class GEditModifierView: public UView
{
public:
	DECLARE_CMCLASS (GEditModifierView, UView)

	enum Tag : int32
	{
		kCategoryTag = 1000,
		kAssignTag = 1001
	};

	GEditModifierView (const URect& rect, GEditModifierPool* pool);
	GEditModifierView (const GEditModifierView& other);

	CmObject* clone () override;
	void objectChanged (CmObject* changed, int32 message) override;
	void onIdle (uint32 ticks) override;
	bool attachedToWindow (UView* parent) override;
	bool removedFromWindow (UView* parent) override;

	void fillCategories ();

	UStringList* getCategoryList () const { return categoryList; }
	UMatrixView* getTable () const { return table; }
	GEditModifierDef* getDefinition () const { return definition; }
	UTextDisplay* getModifierDisplay () const { return modifierDisplay; }
	uint32 getLastModifiers () const { return lastModifiers; }

private:
	GEditModifierPool* pool;
	UStringList* categoryList;
	GEditModifierDef* definition;
	uint32 lastModifiers;
	UTextDisplay* modifierDisplay;
	UMatrixView* table;
};

// The page; registered in the folder "Editing" by the first set of the
// global pool when the page switch is on.
class GEditModifierPreference: public GPreference
{
public:
	DECLARE_CMCLASS (GEditModifierPreference, GPreference)

	GEditModifierPreference ();
	// A copy makes its own working copy when its view opens.
	GEditModifierPreference (const GEditModifierPreference& other);
	~GEditModifierPreference () override;

	CmObject* clone () override;
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	void resetToDefault () override;
	void apply () override;
	UView* createView (const URect& rect) override;
	void closeView () override;
	bool getLocationPath (String& path) const override;
	// The settings file "Edit Modifiers".
	void storeToSettings () override;
	void restoreFromSettings () override;

	GEditModifierPool* getWorkingCopy () const { return workingCopy; }
	GEditModifierView* getView () const { return view; }

	GEditModifierPreference& operator= (const GEditModifierPreference&) = delete;

private:
	GEditModifierPool* workingCopy;
	GEditModifierView* view;  // not counted: the editor owns it
};
