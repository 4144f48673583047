#include "ptrackloftapplication.h"
#include "servicehosts.h"

#include <atomic>
#include <thread>

#include "gui/app/appfixture.h"

class TrackloftApplicationTest: public PrivateWorldTest
{
};

TEST_F (TrackloftApplicationTest, StartsWithNothingToDoAndOwnsItsLists)
{
	PTrackloftApplication* app = new PTrackloftApplication;
	application = app;
	EXPECT_STREQ (app->className (), "PTrackloftApplication");
	EXPECT_TRUE (app->isKindOf ("UApplication"));
	EXPECT_EQ (UApplication::getApplicationName (), "Zelmorith Trackloft");
	EXPECT_FALSE (app->requestReceived);
	EXPECT_TRUE (app->requestFileDeletable);
	EXPECT_EQ (app->hosts.ownership, 1);
	EXPECT_EQ (app->queue.ownership, 2);
	EXPECT_EQ (app->errorMessages.ownership, 1);
}

TEST (ServiceHosts, RealHostsUnlessTheEnvironmentNamesOthers)
{
	unsetenv ("TRACKLOFT_SITE_HOST");
	unsetenv ("TRACKLOFT_API_HOST");
	EXPECT_STREQ (ServiceHosts::getSiteHost (), "soundcloud.com");
	EXPECT_STREQ (ServiceHosts::getApiHost (), "api.soundcloud.com");
	setenv ("TRACKLOFT_SITE_HOST", "127.0.0.1:4431", 1);
	setenv ("TRACKLOFT_API_HOST", "", 1);
	EXPECT_STREQ (ServiceHosts::getSiteHost (), "127.0.0.1:4431");
	EXPECT_STREQ (ServiceHosts::getApiHost (), "api.soundcloud.com");
	unsetenv ("TRACKLOFT_SITE_HOST");
	unsetenv ("TRACKLOFT_API_HOST");
}

TEST_F (TrackloftApplicationTest, AWaitingThreadGoesOnWhenTheAlertIsAnswered)
{
	PTrackloftApplication* app = new PTrackloftApplication;
	application = app;
	app->setAlertShowing (true);
	std::atomic<bool> released {false};
	std::thread worker ([&] {
		app->waitWhileAlertShowing ();
		released = true;
	});
	EXPECT_FALSE (released.load ());
	app->setAlertShowing (false);
	worker.join ();
	EXPECT_TRUE (released.load ());
	EXPECT_FALSE (app->isAlertShowing ());
}
