#pragma once
// GPreferenceEditor: the modal "Preferences" dialog. The preference tree on
// the left, the page of the selected entry on the right under a header;
// applies, resets and discards edits and keeps presets of the preferences.
// GPreferenceTreeInformer names, draws and marks the dialog's tree entries.

#include "graphed/gtreeinformer.h"
#include "gui/dialogs/umodaldialog.h"

#include <utility>
#include <vector>

class GTree;
class GTreeEntry;
class GTreeView;
class GTreeViewer;
class UFrame;
class UPresetListValue;
class UTextDisplay;

// Names entries by their preferences; column 1 is the "Store" mark (entry
// flag 0x4) of the mark mode.
class GPreferenceTreeInformer: public GTreeInformer
{
public:
	GPreferenceTreeInformer (GTree* tree, int32 options) : GTreeInformer (tree, options) {}
	~GPreferenceTreeInformer () override = default;

	CmObject* clone () override;
	const char16* getObjectTitle (CmObject* object) override;
	bool drawCell (GTreeEntry* entry, UDrawPort* port, const URect& rect, int32 column, int32 row) override;
	// Toggles the mark and copies it to the folders below the entry, or with
	// Shift, Ctrl or Alt held to every folder of the tree.
	bool openEntry (GTreeEntry* entry, const URect& cell, int32 column, CmObject* viewer, int32 mode) override;
};

// Reference counted like every window; GUI thread.
class GPreferenceEditor: public UModalDialog
{
public:
	DECLARE_FCLASS (GPreferenceEditor, UModalDialog)

	// Result tags of the dialog's buttons.
	enum Tags : int32
	{
		kApplyTag = 1000,
		kDefaultsTag = 1001,
		kStoreTag = 1002,
		kRenameTag = 1003,
		kDeleteTag = 1004,
		kMarkedOnlyTag = 1005
	};

	// focusIndex -1 takes the page shown last.
	GPreferenceEditor (GTree* tree, int32 focusIndex);
	~GPreferenceEditor () override;

	void objectChanged (CmObject* object, int32 message) override;
	// "File" / "Preferences" closes the dialog.
	int32 handleMessage (FMessage* message) override;

	UView* buildPage (GTreeEntry* entry, const URect& frameSize);
	void applyShown ();
	void setMarkMode (bool on);

	GTreeViewer* getViewer () const { return viewer; }
	GTreeView* getTreeView () const { return treeView; }
	UView* getCurrentPage () const { return currentPage; }
	UTextDisplay* getHeader () const { return header; }
	UFrame* getPageFrame () const { return pageFrame; }
	UPresetListValue* getPresetValue () const { return presetValue; }

	GPreferenceEditor (const GPreferenceEditor&) = delete;
	GPreferenceEditor& operator= (const GPreferenceEditor&) = delete;

private:
	void showSelectedPage ();
	void forEachPreference (void (*visit) (CmObject* preference));
	void closeDialog (int32 result);

	GTree* tree;                  // not counted
	GTreeViewer* viewer;          // not counted
	GTreeView* treeView;          // not counted
	UFrame* pageFrame;
	UView* currentPage;           // one reference
	UTextDisplay* header;
	UPresetListValue* presetValue;  // kept alive by its menu
	std::vector<std::pair<GTreeEntry*, UView*>> pages;  // one reference per page
	URect keptTreeFrame;
	UPoint keptWindowSize;
};
