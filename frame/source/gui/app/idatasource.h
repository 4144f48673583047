#pragma once
// IDataSource, the read-only offer of dragged or copied data (objects, text,
// rich text, file paths and a bitmap), and IDataContainer, its writable form.

#include "base/funknown.h"

class CmObject;
class ConstString;
class FPath;
class String;
class UBitmap;

// Objects, paths and the bitmap are borrowed from the source.
class IDataSource: public FUnknown
{
public:
	virtual bool hasObjects () = 0;
	virtual int32 countObjects () = 0;
	// Null outside the range.
	virtual CmObject* getObject (int32 index) = 0;
	virtual bool hasText () = 0;
	// False when there is none.
	virtual bool getText (String& text) = 0;
	virtual bool hasRtf () = 0;
	virtual bool getRtf (String& text) = 0;
	virtual bool hasFiles () = 0;
	virtual int32 countFiles () = 0;
	// Null outside the range and for an entry that is no FPath.
	virtual FPath* getFile (int32 index) = 0;
	virtual bool hasBitmap () = 0;
	virtual UBitmap* getBitmap () = 0;

	// Made anew in every process at start-up, so that only objects of this
	// process answer it: data of any other process, another instance of this
	// program included, comes in through OLE.
	static const FUID iid;
};

// Each operation answers true.
class IDataContainer: public IDataSource
{
public:
	// The container adds its own reference.
	virtual bool addObject (CmObject* object) = 0;
	virtual bool setText (const ConstString& text) = 0;
	virtual bool setRtf (const ConstString& text) = 0;
	// Take over the caller's reference.
	virtual bool addFile (FPath* path) = 0;
	virtual bool setBitmap (UBitmap* bitmap) = 0;

	static const FUID iid;
};

// A new empty container with one reference for the caller; null when memory
// runs out.
IDataContainer* createDataContainer ();
