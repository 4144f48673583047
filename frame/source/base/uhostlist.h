#pragma once
// Small services that any code, a plug-in module included, creates through the
// class registry by an interface ID: the host list, the object comparer and the
// host library. The same registrations hand out the update handler.

#include "collect/cmobject.h"

#include <vector>

class FDynLibrary;

// A list of interface pointers; every held pointer has one reference.
class IHostList: public FUnknown
{
public:
	virtual int32 getCount () = 0;
	// No reference added; null outside 0 .. count - 1.
	virtual FUnknown* getAt (int32 index) = 0;
	// Adds a reference; null is ignored.
	virtual void add (FUnknown* item) = 0;
	// Releases the list's reference; an item not in the list changes nothing.
	virtual void remove (FUnknown* item) = 0;

	// Also the class ID under which a new list's IHostList is created.
	static const FUID iid;
};

// Identity and order of two interface pointers. The one comparer is static.
class IObjectComparer: public FUnknown
{
public:
	// 0 when both are the same object, 1 otherwise.
	virtual tresult isSame (FUnknown* a, FUnknown* b) = 0;
	// out receives CmObject::compare of a with b; 0x80070057 for a null out or
	// an object that is not a framework object.
	virtual tresult compare (FUnknown* a, FUnknown* b, int32* out) = 0;

	static const FUID iid;
};

// Whatever hands UHostLibrary::load its path: the first operation writes the
// native path into a buffer of 1024 16-bit characters.
class IHostPathSource: public FUnknown
{
public:
	virtual void getPath (char16 path[1024]) = 0;
};

// One dynamic library loaded for a plug-in.
class IHostLibrary: public FUnknown
{
public:
	// 0 loaded, 1 not loaded (the object stays ready for another load),
	// 0x80004005 when a library is loaded already.
	virtual tresult load (IHostPathSource* source) = 0;
	// The native module handle; null without a library.
	virtual void* getHandle () = 0;
	virtual void* getProcAddress (const char8* name) = 0;

	static const FUID iid;
};

class UHostList: public CmObject
{
public:
	DECLARE_CMCLASS (UHostList, CmObject)

	UHostList ();
	~UHostList () override;

	// IHostList answers the sub-object, anything else as FObject.
	tresult queryInterface (const uint8* iid, void** obj) override;
	// 1 when other is no host list; otherwise the first non-zero comparison of
	// the items at the same index, as far as the shorter list reaches. A null
	// or foreign item sorts first.
	int32 compare (CmObject* other) override;
	// The same items, each with its own reference.
	CmObject* clone () override;

	IHostList* getInterface () { return &hostInterface; }

	int32 getCount () const { return static_cast<int32> (items.size ()); }
	FUnknown* getAt (int32 index) const;
	void add (FUnknown* item);
	void remove (FUnknown* item);

private:
	// The IHostList table, sharing the list's count.
	class Interface: public IHostList
	{
	public:
		explicit Interface (UHostList& list) : list (list) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return list.queryInterface (iid, obj); }
		uint32 addRef () override { return list.addRef (); }
		uint32 release () override { return list.release (); }
		int32 getCount () override { return list.getCount (); }
		FUnknown* getAt (int32 index) override { return list.getAt (index); }
		void add (FUnknown* item) override { list.add (item); }
		void remove (FUnknown* item) override { list.remove (item); }

	private:
		UHostList& list;
	};

	Interface hostInterface;
	std::vector<FUnknown*> items;
};

// A loader of one dynamic library; made only through the registry.
class UHostLibrary: public CmObject
{
public:
	UHostLibrary ();
	// Unloads the library.
	~UHostLibrary () override;

	tresult queryInterface (const uint8* iid, void** obj) override;

	IHostLibrary* getInterface () { return &libraryInterface; }

	tresult load (IHostPathSource* source);
	void* getHandle () const;
	void* getProcAddress (const char8* name) const;

private:
	class Interface: public IHostLibrary
	{
	public:
		explicit Interface (UHostLibrary& library) : library (library) {}
		tresult queryInterface (const uint8* iid, void** obj) override { return library.queryInterface (iid, obj); }
		uint32 addRef () override { return library.addRef (); }
		uint32 release () override { return library.release (); }
		tresult load (IHostPathSource* source) override { return library.load (source); }
		void* getHandle () override { return library.getHandle (); }
		void* getProcAddress (const char8* name) override { return library.getProcAddress (name); }

	private:
		UHostLibrary& library;
	};

	Interface libraryInterface;
	FDynLibrary* library = nullptr;
};
