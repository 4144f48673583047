#pragma once
// UDataContainer: the plain data container that a drag source or a copy
// command fills and hands on.

#include "base/fstring.h"
#include "collect/cmarray.h"
#include "gui/app/idatasource.h"

// Filled by its creator, then only read. Empty texts mean none.
class UDataContainer: public CmObject, public IDataContainer
{
public:
	UDataContainer ();
	~UDataContainer () override;

	UDataContainer (const UDataContainer&) = delete;
	UDataContainer& operator= (const UDataContainer&) = delete;

	// IDataSource and IDataContainer, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;

	bool hasObjects () override;
	int32 countObjects () override;
	CmObject* getObject (int32 index) override;
	bool hasText () override;
	bool getText (String& text) override;
	bool hasRtf () override;
	bool getRtf (String& text) override;
	bool hasFiles () override;
	int32 countFiles () override;
	FPath* getFile (int32 index) override;
	bool hasBitmap () override;
	UBitmap* getBitmap () override;

	bool addObject (CmObject* object) override;
	bool setText (const ConstString& text) override;
	bool setRtf (const ConstString& text) override;
	bool addFile (FPath* path) override;
	bool setBitmap (UBitmap* bitmap) override;

private:
	CmArray objects;  // retaining
	CmArray paths;    // adopting
	String text;
	String rtf;
	UBitmap* bitmap = nullptr;
};
