// Internal errors become one end message per process; warnings go to the
// tool's own error list.

#include "trackloftworld.h"

#include "collect/cmstring.h"

namespace {

class ErrorCodes: public TrackloftWorld
{
};

std::string text8 (const String& text)
{
	return text.text8 ();
}

} // namespace

TEST_F (ErrorCodes, EveryCodeIsShownThroughTheOneInternalErrorText)
{
	using App = PTrackloftApplication;
	const int32 codes[] = {App::kErrorNoProgressDialog, App::kErrorBadRedirect,  App::kErrorBadArgument,
	                       App::kErrorDefaultsNotCreated, App::kErrorUnknownProductFamily,
	                       App::kErrorBadRedirectParameters, App::kErrorCurlBase + 7, App::kErrorCurlBase + 60};
	const char8* shown[] = {"1", "9", "11", "15", "16", "22", "1007", "1060"};
	for (int32 i = 0; i < 8; i++)
	{
		PTrackloftApplication* app = makeApplication ();
		app->reportError (codes[i]);
		EXPECT_EQ (text8 (app->endText), std::string ("Internal program error.\nError Code: ") + shown[i]);
		endApplication ();
	}
	// The codes run 1 to 22 without 10.
	EXPECT_EQ (App::kErrorBadRedirect + 2, App::kErrorBadArgument);
}

TEST_F (ErrorCodes, TheFirstEndMessageOfTheProcessWins)
{
	PTrackloftApplication* app = makeApplication ();
	app->setEndText (nullptr);
	EXPECT_TRUE (app->endText.isEmpty ());

	app->reportError (PTrackloftApplication::kErrorUnknownProductFamily);
	app->reportError (PTrackloftApplication::kErrorNoDefaults);
	app->setEndText (u"Out of memory.");
	EXPECT_EQ (text8 (app->endText), "Internal program error.\nError Code: 16");
}

TEST_F (ErrorCodes, WarningsGoToTheErrorListInOrderAndNotToTheBaseLog)
{
	PTrackloftApplication* app = makeApplication ();
	app->setCollectWarnings (true);
	app->addWarning (u"The file \"a.wav\" could not be found.");
	app->addWarning (nullptr);
	app->addWarning (u"The file \"b.wav\" could not be uploaded to SoundCloud.");
	ASSERT_EQ (app->errorMessages.getCount (), 2);
	EXPECT_EQ (text8 (*static_cast<CmString*> (app->errorMessages.at (0))), "The file \"a.wav\" could not be found.");
	EXPECT_EQ (text8 (*static_cast<CmString*> (app->errorMessages.at (1))),
	           "The file \"b.wav\" could not be uploaded to SoundCloud.");
	EXPECT_EQ (app->getWarnings ().getCount (), 0);
}
