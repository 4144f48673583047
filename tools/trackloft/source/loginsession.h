#pragma once
// The login session of this process and what belongs to it. A login answer
// taken or a logout begins a new session: a token check asked in an earlier
// one, or about a token that is not the stored one any more, answers for
// nothing, and the token an earlier check found good is forgotten. It also
// keeps the connect page this process opened, the answer it took, and whether
// the request in hand waits for that answer. GUI thread, but for the refusal
// the upload thread reports.

#include "base/fstring.h"

#include <atomic>

class ZlmrApplication;

class LoginSession
{
public:
	LoginSession () = default;
	LoginSession (const LoginSession&) = delete;
	LoginSession& operator= (const LoginSession&) = delete;

	// The session a token check is asked in.
	uint64 getNumber () const { return number; }
	// A check asked in session `askedIn` about `storedToken` of the host
	// tells nothing now: another session began, or the host's stored token
	// changed.
	bool isStale (uint64 askedIn, const ZlmrApplication* host, const String& storedToken) const;

	// The connect page was opened with this state.
	void pageOpened (const ConstString& state);
	const String& getPageState () const { return pageState; }
	// The login answer with this state was taken: a new session, whose
	// token is unproven until a check finds it good. True when this process
	// waited for it (the request in hand waits no more).
	bool answerTaken (const ConstString& state);
	// This process took the answer with this state already.
	bool wasAnswered (const char16* state) const;
	// The user logged out: a new session; what is taken from now on goes
	// through a login.
	void loggedOut ();

	// The request in hand waits for the browser login.
	bool isWaitingForLogin () const { return waitingForLogin; }
	void setWaitingForLogin (bool waiting) { waitingForLogin = waiting; }

	// The token a check found good in this session, for the host: a request
	// handed over later is not checked again. Taken from `token` (wiped).
	void prove (ZlmrApplication* host, String& token);
	// Whether the host's stored token is the one found good; a refusal of
	// the service reported meanwhile forgets it first.
	bool isProven (const ZlmrApplication* host);
	void forgetProven ();
	// The upload thread: the service refused a track's token.
	void serviceRefusedToken () { refusedByService = true; }

	// The decision on a check's answer about a token a login brought: true
	// when the token came from this session's login and is not proven yet.
	// A good answer proves it.
	bool takeLoginTokenAnswer (bool valid);
	bool isLoginTokenUnproven () const { return loginTokenUnproven; }
	// What the service said to the last token it refused, in words.
	String tokenAnswer;

	// An access token came through a login redirect in this process.
	bool loggedInThisRun = false;
	// The request's "RequireLogin" option.
	bool requireLogin = false;

private:
	uint64 number = 0;
	String pageState;
	String answeredState;
	bool waitingForLogin = false;
	bool loginTokenUnproven = false;
	String provenToken;
	const ZlmrApplication* provenHost = nullptr;
	std::atomic<bool> refusedByService {false};

	void begin ();
};
