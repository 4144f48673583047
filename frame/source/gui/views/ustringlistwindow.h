#pragma once
// UStringListWindow: a service object that shows lines of text in a document
// window of its own. Components get it from the class registry by its class
// identifier and drive it through IStringListWindow.

#include "collect/cmobject.h"

class UDocWindow;
class UStringList;
class MetaClass;

// Results: 0 success, 0x8000FFFF before the window or list exists.
class IStringListWindow: public FUnknown
{
public:
	// 1 when the window exists already; otherwise made (not shown yet), 0.
	virtual tresult open (const char16* title) = 0;
	virtual tresult setVisible (bool visible) = 0;
	virtual tresult appendString (const char16* text) = 0;
	virtual tresult removeAll () = 0;
	// 0 without a list.
	virtual int32 countStrings () = 0;

	// Also the class identifier.
	static const FUID iid;
};

// GUI thread only. Holds the reference its window's close gives up; the
// list is the window's subview. Going away closes the window unless shown.
class UStringListWindow: public CmObject, public IStringListWindow
{
public:
	static constexpr tresult kUnexpected = static_cast<tresult> (0x8000FFFF);

	UStringListWindow ();
	~UStringListWindow () override;

	// The registry's create function: a new object as IStringListWindow.
	static FUnknown* createInstance ();

	tresult queryInterface (const uint8* iid, void** obj) override;
	uint32 addRef () override { return CmObject::addRef (); }
	uint32 release () override { return CmObject::release (); }

	tresult open (const char16* title) override;
	tresult setVisible (bool visible) override;
	tresult appendString (const char16* text) override;
	tresult removeAll () override;
	int32 countStrings () override;

	UDocWindow* getWindow () const { return window; }
	UStringList* getList () const { return list; }

	static MetaClass metaClass;

protected:
	UStringList* list = nullptr;
	UDocWindow* window = nullptr;
};
