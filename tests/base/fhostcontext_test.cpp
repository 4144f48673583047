/*
 * Checks the single shared context, which answers an interface query by passing it to its
 * registered providers, first added first asked. The providers live on the stack and the context
 * outlives the test, so each must be removed before the function ends.
 */
#include "base/fhostcontext.h"

#include "collect/cmobject.h"

#include <gtest/gtest.h>

namespace {

// Offers one interface ID, answering with itself.
struct Provider: CmObject
{
	const uint8* offered;
	explicit Provider (const uint8* offered) : offered (offered) {}
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (FUID (offered) == iid)
		{
			// The caller receives a reference of its own, which the test gives back with release
			// after each successful query.
			addRef ();
			*obj = this;
			return kResultOk;
		}
		return CmObject::queryInterface (iid, obj);
	}
};

const uint8 kWanted[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST (FHostContext, AsksItsProvidersInTheOrderAdded)
{
	FHostContext* context = FHostContext::instance ();
	ASSERT_EQ (context, FHostContext::instance ());
	// Not null at the start, so a failed query must have cleared it.
	void* found = reinterpret_cast<void*> (1);
	EXPECT_EQ (context->queryInterface (kWanted, &found), kNoInterface);
	EXPECT_EQ (found, nullptr);
	// Not even the basic interface is its own.
	EXPECT_EQ (context->queryInterface (FUnknown::iid, &found), kNoInterface);

	Provider first (kWanted), second (kWanted);
	context->addProvider (&first);
	context->addProvider (&second);
	ASSERT_EQ (context->queryInterface (kWanted, &found), kResultOk);
	EXPECT_EQ (found, static_cast<void*> (&first));
	first.release ();

	context->removeProvider (&first);
	ASSERT_EQ (context->queryInterface (kWanted, &found), kResultOk);
	EXPECT_EQ (found, static_cast<void*> (&second));
	second.release ();
	context->removeProvider (&second);
	EXPECT_EQ (context->queryInterface (kWanted, &found), kNoInterface);
	// The count stays at 1 whatever callers do.
	EXPECT_EQ (context->addRef (), 1u);
	EXPECT_EQ (context->release (), 1u);
}

} // namespace
