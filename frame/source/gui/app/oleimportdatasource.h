#pragma once
// OleImportDataSource: another program's data (an OLE data object from a drop
// or the clipboard) as an IDataSource: text, rich text, dropped files and a
// bitmap. Objects never cross between programs.

#include "collect/cmarray.h"
#include "gui/app/idatasource.h"

#include <windows.h>

// The paths and the bitmap are read once, on first use, and kept. GUI thread only.
class OleImportDataSource: public CmObject, public IDataSource
{
public:
	DECLARE_CMCLASS (OleImportDataSource, CmObject)

	// Keeps the data object with a reference of its own.
	explicit OleImportDataSource (IDataObject* dataObject);
	~OleImportDataSource () override;

	OleImportDataSource (const OleImportDataSource&) = delete;
	OleImportDataSource& operator= (const OleImportDataSource&) = delete;

	// IDataSource, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	// A source over the same data object, which reads the paths and the
	// bitmap again.
	CmObject* clone () override;

	IDataObject* getDataObject () const { return dataObject; }
	// Releases the old data object and takes over the caller's reference.
	void setDataObject (IDataObject* dataObject);

	bool hasObjects () override;
	int32 countObjects () override;
	CmObject* getObject (int32 index) override;
	// CF_UNICODETEXT, else CF_TEXT (system code page).
	bool hasText () override;
	bool getText (String& text) override;
	bool hasRtf () override;
	bool getRtf (String& text) override;
	bool hasFiles () override;
	int32 countFiles () override;
	FPath* getFile (int32 index) override;
	bool hasBitmap () override;
	UBitmap* getBitmap () override;

private:
	bool offers (UINT format);
	// The block's text up to its first zero, never beyond the block.
	bool readText (UINT format, bool wide, String& text);
	void readPaths ();

	IDataObject* dataObject;
	CmArray paths;  // adopting
	UBitmap* bitmap = nullptr;
};
