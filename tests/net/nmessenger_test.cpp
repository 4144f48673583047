#include "base/fclassregistry.h"
#include "net/nmessenger.h"

#include <gtest/gtest.h>

namespace {

// The process messenger forwards a named message only through the
// process-wide network messenger: while none is made, nothing reaches the
// network.
TEST (NMessenger, NoneExistsUntilOneIsMade)
{
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

TEST (NMessenger, TheFirstMadeIsTheProcessWideOneWhileItLives)
{
	NMessenger* first = new NMessenger;
	EXPECT_EQ (NMessenger::getMessenger (), first);
	NMessenger* second = new NMessenger;
	EXPECT_EQ (NMessenger::getMessenger (), first);

	second->release ();
	EXPECT_EQ (NMessenger::getMessenger (), first) << "only the stored messenger clears the pointer";
	first->release ();
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

TEST (NMessenger, IsMadeByClassName)
{
	FUnknown* made = ClassFactory::instance ()->createInstance ("NMessenger");
	ASSERT_NE (made, nullptr);
	NMessenger* messenger = static_cast<NMessenger*> (static_cast<FObject*> (made));
	EXPECT_TRUE (messenger->isKindOf ("NMessenger", false));
	EXPECT_EQ (NMessenger::getMessenger (), messenger);
	messenger->release ();
	EXPECT_EQ (NMessenger::getMessenger (), nullptr);
}

} // namespace
