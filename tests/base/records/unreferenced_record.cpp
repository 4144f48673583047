// A class that nothing refers to: only its record, registered at start-up, makes
// it reachable. It lives in a static library of its own, so the test that
// creates it by name fails if the linker drops the record.

#include "base/fclassregistry.h"

namespace {

class UnreferencedClass: public FObject
{
public:
	DECLARE_FCLASS (UnreferencedClass, FObject)
};

const uint8 kUnreferencedClassID[16] = {0x5A, 0x11, 0x7E, 0x30, 0x9C, 0x42, 0x4B, 0x8D,
                                        0x91, 0x0F, 0x2A, 0x63, 0xD4, 0x17, 0x88, 0xE5};

MetaClass unreferencedRecord ("UnreferencedClass", &createFObject<UnreferencedClass>, kUnreferencedClassID);

} // namespace
