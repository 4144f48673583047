#pragma once
// UDataConverter: a data source over another that derives what the other
// does not offer through the converter registry: text, paths and a bitmap
// from its objects (the bitmap also from its files) and, unless noSynthesis
// is set, objects from its files, text and bitmap.

#include "collect/cmarray.h"
#include "gui/app/idatasource.h"

class CmString;

// Data leaving for OLE is wrapped with noSynthesis set, data coming from OLE
// with it cleared. What is derived is found once and kept. Without a source
// the converter offers nothing ("no data").
class UDataConverter: public CmObject, public IDataSource
{
public:
	DECLARE_CMCLASS (UDataConverter, CmObject)

	// Keeps the source with a reference of its own.
	explicit UDataConverter (IDataSource* source = nullptr, bool noSynthesis = false);
	// Shares the source, bitmap and text with references of its own and
	// copies the object and path lists.
	UDataConverter (const UDataConverter& other);
	~UDataConverter () override;

	UDataConverter& operator= (const UDataConverter&) = delete;

	// IDataSource, then what FObject answers.
	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override;
	uint32 release () override;
	CmObject* clone () override;

	IDataSource* getSource () const { return source; }
	bool isNoSynthesis () const { return noSynthesis != 0; }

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

private:
	// Each answers whether its result exists; checkOnly answers true as soon
	// as something could be made, making and keeping nothing.
	bool deriveText (bool checkOnly);
	bool derivePaths (bool checkOnly);
	bool deriveBitmap (bool checkOnly);
	bool makeObjects (bool checkOnly);

	IDataSource* source;
	uint32 noSynthesis;
	CmArray objects;  // adopting
	CmArray paths;    // adopting
	UBitmap* bitmap = nullptr;
	CmString* string = nullptr;
};
