#pragma once
// UHostList: the list of interface pointers that framework classes hand to
// components, created through the class registry by the IHostList class ID.

#include "collect/cmobject.h"

#include <vector>

// A list of interface pointers; every held pointer has one reference.
class IHostList: public FUnknown
{
public:
	virtual int32 getCount () = 0;
	// No reference added; callers keep to 0 .. count - 1.
	virtual FUnknown* getAt (int32 index) = 0;
	// Adds a reference; null is ignored.
	virtual void add (FUnknown* item) = 0;
	// Releases the list's reference; an item not in the list changes nothing.
	virtual void remove (FUnknown* item) = 0;

	// Also the class ID under which a new list's IHostList is created.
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
