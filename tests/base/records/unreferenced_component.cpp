// A component that nothing refers to, registered with the component registry by
// a static initialiser. Static initialisers of different files run in no fixed
// order, so this one may run before the registry's own file; and only the
// whole-archive link keeps the object file.

#include "base/fclassregistry.h"
#include "base/fcomponentregistry.h"

namespace {

class UnreferencedComponent: public CmObject
{
public:
	DECLARE_FCLASS (UnreferencedComponent, CmObject)
};

FUnknown* createUnreferencedComponent (void*, FComponentDescription*)
{
	return static_cast<FObject*> (new UnreferencedComponent);
}

const uint8 kUnreferencedComponentID[16] = {0x7C, 0x21, 0x04, 0xB9, 0x3E, 0x55, 0x4A, 0x10,
                                            0x8F, 0x61, 0xC2, 0x0D, 0x93, 0x4E, 0x27, 0xA8};

bool registerUnreferencedComponent ()
{
	FComponentRegistry* registry = FComponentRegistry::getInstance ();
	return registry && registry->registerComponent ("Unreferenced", "Lonely Component", 1,
	                                                &createUnreferencedComponent, kUnreferencedComponentID);
}

[[maybe_unused]] const bool unreferencedComponentRegistered = registerUnreferencedComponent ();

} // namespace
