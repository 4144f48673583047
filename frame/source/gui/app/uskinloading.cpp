// The application's skin loading: which skin to load, loading it into the
// process-wide view builder, remembering it, and the start-up loader thread.

#include "gui/app/uapp.h"

#include "base/fthread.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/skin/uiwizard.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"
#include "storage/fskinmanager.h"

#include <new>

namespace {

const char8* const kSettingsGroup = "UApplication";
const char8* const kLastSkinKey = "LastSkinfile";

// The alert texts are English on purpose: a skin may be what brings the
// translations, so they are not looked up.
void showSkinAlert (const String& text)
{
	UAlertController::showAlert (text.text16 (), 0, nullptr, nullptr, nullptr, nullptr);
}

bool loadSkinForManager (FNPath* skin, bool showMessages)
{
	return gApplication && gApplication->loadSkin (skin, showMessages);
}

// The skin manager asks the application to load the skin the user picks.
struct SkinServicesHookup
{
	SkinServicesHookup () { gSkinServices.loadSkin = &loadSkinForManager; }
} skinServicesHookup;

FNPath* getStoredSkinPath ()
{
	FDefaultPool* pool = FDefaultPool::instance ();
	CmObject* stored = pool ? pool->getObject (kSettingsGroup, kLastSkinKey, FNPath::classID (), 0) : nullptr;
	return stored ? static_cast<FNPath*> (stored) : nullptr;
}

// The paths tried so far; none is tried twice.
class TriedPaths
{
public:
	~TriedPaths ()
	{
		for (FNPath* path : paths)
			if (path)
				path->release ();
	}
	bool contains (const FNPath& path) const
	{
		for (FNPath* tried : paths)
			if (tried && *tried == path)
				return true;
		return false;
	}
	void add (const FNPath& path)
	{
		if (count < kMax)
			paths[count++] = new FNPath (path);
	}

private:
	static constexpr int kMax = 3;
	FNPath* paths[kMax] = {};
	int count = 0;
};

class SkinLoaderThread: public FThread
{
public:
	explicit SkinLoaderThread (UApplication* application)
	: FThread ("FThread")
	, application (application)
	{
	}

	int32 run () override
	{
		application->setSkinLoadState (1);
		bool loaded = application->loadDefaultSkin (false);
		application->setSkinLoadState (loaded ? 0 : -1);
		delete this;
		return 0;
	}

private:
	UApplication* application;
};

} // namespace

bool UApplication::loadSkin (FNPath* path, bool showErrors)
{
	UIWizard* wizard = UIWizard::getInstance ();
	if (!path || !wizard)
		return false;

	if (!nativeFileSystem || !nativeFileSystem->exists (path))
	{
		if (showErrors)
		{
			char16 native[FNPath::kMaxPath] = {};
			path->getNativePath (native);
			String text;
			text.assign (u"Skin file '");
			text.append (native);
			text.append (u"' not found!");
			showSkinAlert (text);
		}
		return false;
	}

	if (FSkinManager* manager = FSkinManager::instance)
	{
		if (!manager->isValidSkin (path, showErrors))
			return false;
		if (!manager->hasSkin (path))
		{
			if (showErrors)
			{
				String text;
				text.assign (u"'");
				String name (path->getName ());
				name.makeWide ();
				text.append (name.text16 ());
				text.append (u"' is not a valid skin file for this application!");
				showSkinAlert (text);
			}
			return false;
		}
	}

	if (!wizard->loadSkin (path))
	{
		if (showErrors)
		{
			String text;
			text.assign (u"Skin parsing failed");
			if (!wizard->getLastError ().isEmpty ())
			{
				text.append (u": ");
				text.append (wizard->getLastError ());
			}
			if (!wizard->getLastErrorContext ().isEmpty ())
			{
				text.append (u"\nContext: ");
				text.append (wizard->getLastErrorContext ());
			}
			showSkinAlert (text);
		}
		return false;
	}

	wizard->notifyClients ();
	if (!acceptsSkin ())
		return false;
	if (FSkinManager* manager = FSkinManager::instance)
		manager->setCurrentSkin (path, wizard->getDescription ());
	// Only a skin that loaded is remembered, so a broken one never is.
	if (FDefaultPool* pool = FDefaultPool::instance ())
		pool->setObject (kSettingsGroup, kLastSkinKey, new FNPath (*path), 0);
	return true;
}

bool UApplication::loadDefaultSkin (bool showErrors)
{
	FSkinManager* manager = FSkinManager::instance;
	if (!manager)
		return false;
	TriedPaths tried;

	if (FNPath* stored = getStoredSkinPath ())
	{
		// The settings group may be replaced while loading: work on a copy.
		FNPath last (*stored);
		if (manager->hasSkin (&last))
		{
			bool exists = nativeFileSystem && nativeFileSystem->exists (&last);
			if (exists && loadSkin (&last, showErrors))
				return true;
			tried.add (last);
		}
	}

	FNPath defaultSkin (manager->getCurrentSkinPath ());
	if (!defaultSkin.getName ().isEmpty () && !tried.contains (defaultSkin))
	{
		if (loadSkin (&defaultSkin, showErrors))
			return true;
		tried.add (defaultSkin);
	}

	if (manager->countSkinPacks () > 0)
		if (FSkinPack* pack = manager->getSkinPack (0))
			if (FPath* first = pack->getPath ())
				if (first->isKindOf (FNPath::classID (), true))
				{
					FNPath firstSkin (*static_cast<FNPath*> (first));
					if (!tried.contains (firstSkin))
						return loadSkin (&firstSkin, showErrors);
				}
	return false;
}

void UApplication::startSkinLoader ()
{
	// Set before the thread runs, so that startupComplete cannot miss it.
	setSkinLoadState (1);
	auto* loader = new (std::nothrow) SkinLoaderThread (this);
	if (!loader)
	{
		setSkinLoadState (-1);
		return;
	}
	loader->start ();
}
