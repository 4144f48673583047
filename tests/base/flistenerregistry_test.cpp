/*
 * Checks that listeners join the registry when constructed, by copying too, and leave it on
 * destruction, so that a reset of all reaches the living ones.
 */
#include "base/flistenerregistry.h"

#include <gtest/gtest.h>

namespace listenerregistry_test {

class CountingListener: public FListener
{
public:
	void reset () override { resets++; }
	int resets = 0;
};

} // namespace listenerregistry_test

using namespace listenerregistry_test;

TEST (FListenerRegistry, ListenersAreResetWhileTheyLive)
{
	// Listeners from elsewhere in the process may already be registered, so the later counts are
	// relative to this one.
	int32 before = FListenerRegistry::countListeners ();
	CountingListener* first = new CountingListener;
	CountingListener second;
	CountingListener copy (second);
	EXPECT_EQ (FListenerRegistry::countListeners (), before + 3);
	EXPECT_TRUE (FListenerRegistry::isRegistered (&copy));

	FListenerRegistry::resetAll ();
	EXPECT_EQ (first->resets, 1);
	EXPECT_EQ (second.resets, 1);
	EXPECT_EQ (copy.resets, 1);

	delete first;
	EXPECT_EQ (FListenerRegistry::countListeners (), before + 2);
	FListenerRegistry::resetAll ();
	EXPECT_EQ (second.resets, 2);
}
