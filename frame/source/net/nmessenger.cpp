#include "net/nmessenger.h"

#include "base/fclassregistry.h"

#include <atomic>

namespace {

std::atomic<NMessenger*> processMessenger {nullptr};
std::atomic<bool> resolvingHostNames {true};

} // namespace

MetaClass NMessenger::metaClass ("NMessenger", &createFObject<NMessenger>, nullptr, &CmObject::metaClass);

NMessenger::NMessenger ()
{
	NMessenger* none = nullptr;
	processMessenger.compare_exchange_strong (none, this);
}

NMessenger::~NMessenger ()
{
	NMessenger* self = this;
	processMessenger.compare_exchange_strong (self, nullptr);
}

void NMessenger::sendToAllPeers (const char8* /*targetName*/, FMessage* /*message*/)
{
	// Remote programs become peers only through the discovery that a started
	// messenger runs; without it none is known and nothing is sent.
}

NMessenger* NMessenger::getMessenger ()
{
	return processMessenger.load ();
}

bool NMessenger::isResolvingHostNames ()
{
	return resolvingHostNames.load ();
}

void NMessenger::setResolvingHostNames (bool state)
{
	resolvingHostNames = state;
}
