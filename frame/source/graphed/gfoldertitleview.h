#pragma once
// GFolderTitleView: the one-line header above a folder viewer: "Viewing: "
// and the path of the folder shown, in a scheme frame.

#include "gui/app/uview.h"

class GFolderViewer;

// Reference counted like every view; GUI thread only. Holds a reference to
// the folder viewer it follows and is its dependent. The view's name holds
// the path.
class GFolderTitleView: public UView
{
public:
	DECLARE_CMCLASS (GFolderTitleView, UView)

	// folderViewer may be null: the view then never gets a title.
	GFolderTitleView (const URect& frame, GFolderViewer* folderViewer);
	GFolderTitleView (const GFolderTitleView& other);
	~GFolderTitleView () override;

	void objectChanged (CmObject* changed, int32 message) override;
	CmObject* clone () override;
	bool draw (const URect& update) override;
	// Inset from the frame: left 2, top 2, right width - 1, bottom height - 2.
	void sizeToFit () override;

	// The scheme frame around the view (kind 3).
	virtual bool drawFrame ();
	// The shown folder's path from the tree's root becomes the name; a folder
	// viewer without a folder, or a path with an entry without title, leaves
	// the name as it is.
	virtual void updateTitle ();

	GFolderViewer* getFolderViewer () const { return folderViewer; }

	GFolderTitleView& operator= (const GFolderTitleView&) = delete;

private:
	void follow (GFolderViewer* viewer);

	GFolderViewer* folderViewer = nullptr;  // counted
};
