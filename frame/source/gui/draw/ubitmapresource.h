#pragma once
// UBitmapResource: a bitmap loaded from a bitmap resource of a module.

#include "gui/draw/ubitmap.h"

class UBitmapResource: public UBitmap
{
public:
	DECLARE_CMCLASS (UBitmapResource, UBitmap)

	UBitmapResource ();
	// Loads at once; module null means the program's own module. Invalid
	// when the engine, its resource loader or the resource is missing.
	UBitmapResource (int32 resourceId, void* module = nullptr);
	UBitmapResource (const UBitmapResource& other);
	~UBitmapResource () override;

	CmObject* clone () override;

	int32 getResourceId () const { return resourceId; }
	void* getModule () const { return module; }

private:
	void load ();

	int32 resourceId = 0;
	void* module = nullptr;
};
