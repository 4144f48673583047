#pragma once
// NMessenger: the network messenger, which passes messages to the named message
// targets of the program running on other machines of the network.

#include "collect/cmobject.h"

class FMessage;

// One per process: the first messenger made becomes the process-wide one, which
// every thread reaches through getMessenger. Reference counted; the
// process-wide pointer holds no reference. A messenger knows no remote program
// until it has been started and has heard from others.
class NMessenger: public CmObject
{
public:
	DECLARE_CMCLASS (NMessenger, CmObject)

	// Becomes the process-wide messenger when there is none yet.
	NMessenger ();
	// Stops being the process-wide messenger when it is that one.
	~NMessenger () override;

	// Sends the message under the target name to every known remote program,
	// each on a thread of its own. The caller keeps its reference.
	void sendToAllPeers (const char8* targetName, FMessage* message);

	// The process-wide messenger, or null while none exists. The process
	// messenger forwards named messages through it when asked to.
	static NMessenger* getMessenger ();

	// The process-wide resolve-host-names flag, set at load: the socket layer
	// looks addresses up by name only while it is set.
	static bool isResolvingHostNames ();
	static void setResolvingHostNames (bool state);
};
