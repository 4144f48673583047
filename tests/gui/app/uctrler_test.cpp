#include "gui/app/uctrler.h"

#include "base/fmessage.h"
#include "base/fmessenger.h"
#include "base/fupdatehandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Keeps a log of what reaches it, as changes of its subject and as messages.
class Witness: public CmObject
{
public:
	void update (FUnknown* /*changedObject*/, int32 message) override { log.push_back ("change " + std::to_string (message)); }
	int32 handleMessage (FMessage* message) override
	{
		log.push_back (std::string ("message ") + message->getMessageID ());
		if (onMessage)
			onMessage ();
		return 1;
	}

	std::vector<std::string> log;
	std::function<void ()> onMessage;
};

using Log = std::vector<std::string>;

class ControllerTest: public ::testing::Test
{
protected:
	void SetUp () override
	{
		ASSERT_NE (UpdateHandler::instance (), nullptr);
		ASSERT_NE (gMessenger, nullptr);
		ASSERT_EQ (subject.addDependent (&witness), kResultOk);
	}
	void TearDown () override
	{
		subject.removeDependent (&witness);
		gMessenger->removePosted (&witness);
	}

	UController controller;
	FObject subject;
	Witness witness;
};

} // namespace

TEST_F (ControllerTest, IsTheProcessWideController)
{
	EXPECT_EQ (gController, &controller);
	controller.addRef ();
	EXPECT_EQ (controller.release (), 1u) << "references count nothing";
}

TEST_F (ControllerTest, IdlePassDeliversPostedMessagesBetweenTwoFlushesOfDeferredChanges)
{
	subject.deferChange (1);
	witness.onMessage = [this] { subject.deferChange (2); };
	gMessenger->post (&witness, new FMessage ("posted"));
	EXPECT_TRUE (witness.log.empty ());

	EXPECT_TRUE (controller.onIdle (false));
	EXPECT_EQ (witness.log, (Log {"change 1", "message posted", "change 2"}));
}

TEST_F (ControllerTest, SuspendedIdleLeavesPostedMessagesQueued)
{
	EXPECT_FALSE (controller.suspendIdle (true));
	gMessenger->post (&witness, new FMessage ("waiting"));
	subject.deferChange (3);
	EXPECT_FALSE (controller.onIdle (false));
	controller.deliverPending ();
	EXPECT_TRUE (witness.log.empty ());
	EXPECT_TRUE (gMessenger->hasPosted (&witness));

	EXPECT_TRUE (controller.suspendIdle (false));
	EXPECT_TRUE (controller.onIdle (true));
	EXPECT_EQ (witness.log, (Log {"change 3", "message waiting"}));
}

TEST_F (ControllerTest, HeldMessengerDeliversNothingOnIdle)
{
	bool before = gMessenger->setDispatchFlag (true);
	gMessenger->post (&witness, new FMessage ("held"));
	controller.onIdle (false);
	EXPECT_TRUE (witness.log.empty ());
	gMessenger->setDispatchFlag (before);
	controller.onIdle (false);
	EXPECT_EQ (witness.log, (Log {"message held"}));
}
