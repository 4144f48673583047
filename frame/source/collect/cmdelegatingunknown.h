#pragma once
// CmDelegatingUnknown: a plain interface pointer (a component instance that
// need not be a CmObject) wrapped so that it can live wherever a CmObject is
// required: in collections, attribute trees and variants.

#include "collect/cmobject.h"

class FModuleBase;

// Holds one reference to the wrapped object; interface queries go to it, so
// castToCmObject of a wrapper gives the wrapped object's CmObject, if any.
// With a module, the wrapper counts as one of the module's live instances and
// so keeps the module's code loaded while it lives; the module must outlive
// the wrapper.
class CmDelegatingUnknown: public CmObject
{
public:
	DECLARE_CMCLASS (CmDelegatingUnknown, CmObject)

	// Adds a reference to wrapped and a use to module; either may be null.
	explicit CmDelegatingUnknown (FUnknown* wrapped = nullptr, FModuleBase* module = nullptr);
	// Wraps the same object, without a module.
	CmDelegatingUnknown (const CmDelegatingUnknown& other);
	// Releases wrapped and gives the module its use back.
	~CmDelegatingUnknown () override;

	// The wrapped object's answer. A wrapper without one answers as FObject,
	// so that code creating it by name finds its CmObject.
	tresult queryInterface (const uint8* iid, void** obj) override;

	// Another wrapper is equal when it has the same module (or neither has
	// one), whatever the two wrap; anything else only when it is this wrapper.
	bool isEqual (CmObject* other) override;
	// The class ID as CmUID writes it, then the object's data as a tree in the
	// binary attribute form. Reading makes a new wrapped object of that class
	// ID; writing answers false for an object without the data interface.
	bool readFromStream (CmObjectArchive& archive) override;
	bool writeToStream (CmObjectArchive& archive) override;
	// "GUID": the wrapped object's class ID; "ObjData": a nested tree with its
	// data. Restoring makes a new wrapped object of that class ID, which stays
	// in the wrapper even when it cannot take the data.
	bool storeAttributes (FAttributes* attributes) override;
	bool restoreAttributes (FAttributes* attributes) override;
	// A copy without a module.
	CmObject* clone () override;

	// The object when it is a wrapper, else null.
	static CmDelegatingUnknown* cast (CmObject* object);

private:
	FUnknown* wrapped;
	FModuleBase* module;
};
