/*
 * Keeps a late token check from speaking for the wrong login. Both answerTaken and loggedOut go
 * through begin, which raises the session number and drops the proven token, so isStale turns down
 * a check asked before. prove and isProven spare a repeated check while the host keeps the same
 * token.
 */
#include "loginsession.h"

#include "zlmrapplication.h"

#include "base/fsecret.h"

bool LoginSession::isStale (uint64 askedIn, const ZlmrApplication* host, const String& storedToken) const
{
	return askedIn != number || !host || !(host->accessToken == storedToken);
}

void LoginSession::pageOpened (const ConstString& state)
{
	pageState.assign (state);
}

bool LoginSession::answerTaken (const ConstString& state)
{
	begin ();
	answeredState.assign (state);
	loginTokenUnproven = true;
	loggedInThisRun = true;
	bool waited = waitingForLogin;
	waitingForLogin = false;
	return waited;
}

bool LoginSession::wasAnswered (const char16* state) const
{
	return state && !answeredState.isEmpty () && answeredState == ConstString (state);
}

void LoginSession::loggedOut ()
{
	begin ();
	// The token a login brought is gone with it: a check of none that
	// follows is no refusal of that login, and the requests go through
	// another.
	loginTokenUnproven = false;
}

void LoginSession::begin ()
{
	number++;
	forgetProven ();
}

void LoginSession::prove (ZlmrApplication* host, String& token)
{
	forgetProven ();
	if (!host || token.isEmpty ())
		return;
	provenToken.markSecret ();
	provenToken.takeFrom (token);
	provenHost = host;
}

bool LoginSession::isProven (const ZlmrApplication* host)
{
	// Read and cleared in one step, so a refusal the upload thread reports in between is not lost.
	if (refusedByService.exchange (false))
		forgetProven ();
	return host && host == provenHost && !provenToken.isEmpty () && provenToken == host->accessToken;
}

void LoginSession::forgetProven ()
{
	wipeText (provenToken);
	provenToken.assign (u"");
	provenHost = nullptr;
}

bool LoginSession::takeLoginTokenAnswer (bool valid)
{
	bool fromLogin = loginTokenUnproven;
	if (valid)
		loginTokenUnproven = false;
	// The value from before this call: after a login the first good answer gives true, the next
	// one false; a refusal leaves the flag set.
	return fromLogin;
}
