#pragma once
// The informers of the key-command editor's two trees: GCommandInformer shows
// every command by category with its keys and, in storage mode, a "Store"
// column of marks; GMacroCommandInformer shows the macros with their steps and
// renames a macro in place.

#include "graphed/gtreeinformer.h"

class GCommandManager;

// Over a sorted tree whose root object is the manager. The manager is not
// retained (the editor keeps it alive). GUI thread.
class GCommandInformer: public GTreeInformer
{
public:
	DECLARE_CMCLASS (GCommandInformer, GTreeInformer)

	// Set: plain mode; clear: storage mode with the "Store" column, whose
	// marks are the entries' check flags.
	static constexpr int32 kPlainMode = 0x10;

	GCommandInformer ();
	// Options 5: no renaming by click, no moving.
	GCommandInformer (GCommandManager* manager, GTree* tree);
	GCommandInformer (const GCommandInformer& other);
	~GCommandInformer () override;

	CmObject* clone () override;

	// Categories and commands by their display titles.
	const char16* getObjectTitle (CmObject* object) override;
	// Column 1: the command's keys joined by "; "; column 2: the storage mark.
	bool drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32 row) override;
	// Only for a whole tree (object null): "Commands", "Keys", and "Store" in
	// storage mode.
	bool getColumns (CmObject* object, UColumnList* columns, int32 viewerKind) override;
	// A click in the "Store" column toggles the mark of the entry and all
	// below it; with a modifier held, of every entry of the tree.
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode) override;
	bool isFolderObject (CmObject* object, GTreeEntry* parent) override;
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override;

	GCommandManager* getManager () const { return manager; }

private:
	GCommandManager* manager;  // not counted
};

// Over an unsorted tree whose root object is the manager: the macros of the
// category "Macro" as folders, their steps as leaves. Neither the manager nor
// the controller that hears of renames is retained. GUI thread.
class GMacroCommandInformer: public GTreeInformer
{
public:
	DECLARE_CMCLASS (GMacroCommandInformer, GTreeInformer)

	GMacroCommandInformer ();
	// Options 4: no moving; a click on a selected label may rename.
	GMacroCommandInformer (GCommandManager* manager, GTree* tree, CmObject* controller);
	GMacroCommandInformer (const GMacroCommandInformer& other);
	~GMacroCommandInformer () override;

	CmObject* clone () override;

	// The manager: "Macros"; a macro: its title; a step: its category's title,
	// " - " and its title, in one shared text that the next call overwrites.
	const char16* getObjectTitle (CmObject* object) override;
	// Renames a macro unless another macro has the name (a warning then).
	bool setEntryTitle (GTreeEntry* entry, const char16* text) override;
	// -1: no icon and no room for one.
	int32 getObjectIcon (CmObject* object, bool open, UBitmap*& icon) override;
	bool getColumns (CmObject* object, UColumnList* columns, int32 viewerKind) override;
	// Macros are folders only directly below the manager.
	bool isFolderObject (CmObject* object, GTreeEntry* parent) override;
	bool getSubObjects (CmObject* object, CmContainer* list, uint8& options) override;
	bool canRename (CmObject* object) override;

	GCommandManager* getManager () const { return manager; }

private:
	GCommandManager* manager;  // not counted
	CmObject* controller;      // not counted
};
