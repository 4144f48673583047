#pragma once
// ZlmrClipboard: the system clipboard as the program uses it. Data goes on it
// as an OLE data object over an IDataSource; what is read from it is the
// program's own source, when this process put it there, or another program's
// data behind a data converter.

#include "collect/cmobject.h"
#include "gui/app/idatasource.h"

class UDataConverter;
class ZlmrDataObject;

class IClipboard: public FUnknown
{
public:
	// Takes over the caller's reference of data; null empties the clipboard.
	virtual tresult setData (IDataSource* data) = 0;
	// Borrowed: valid until the next getData or setData, or as long as the
	// clipboard holds the program's own data. Never null.
	virtual IDataSource* getData () = 0;

	static const FUID iid;
};

// GUI thread only.
class ZlmrClipboard: public CmObject, public IClipboard
{
public:
	DECLARE_CMCLASS (ZlmrClipboard, CmObject)

	ZlmrClipboard () = default;
	// Shares the cache with a reference of its own.
	ZlmrClipboard (const ZlmrClipboard& other);
	~ZlmrClipboard () override;

	ZlmrClipboard& operator= (const ZlmrClipboard&) = delete;

	// The clipboard of the process, from its first use to exit; the caller
	// holds no reference.
	static IClipboard* instance ();

	// Puts the text on the clipboard as the program's data (text only); false
	// for a null or empty text and when memory runs out.
	static bool setText (const char16* text);

	// IClipboard, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	CmObject* clone () override;

	// The result of handing the data to OLE is not looked at: kResultOk.
	tresult setData (IDataSource* data) override;
	IDataSource* getData () override;

private:
	void replaceCache (UDataConverter* converter);
	void replaceOwn (ZlmrDataObject* object);

	UDataConverter* cache = nullptr;  // the last object getData gave out
	ZlmrDataObject* own = nullptr;  // what setData put on the clipboard, with a reference
};
