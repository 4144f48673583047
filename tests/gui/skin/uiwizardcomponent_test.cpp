// The view builder as a component that modules create by class ID.

#include "../dialogs/dialogtesting.h"
#include "gui/skin/uiwizardcomponent.h"

#include "base/fclassregistry.h"
#include "gui/app/fcontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/upopupwindow.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/dialogs/umodaldialog.h"
#include "gui/draw/ucolor.h"
#include "gui/draw/ucolortransform.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uielementkinds.h"
#include "gui/skin/uiwizard.h"
#include "gui/uhostplugview.h"
#include "storage/fnpath.h"
#ifndef _WIN32
#include "winposix/testing.h"
namespace testing_ = winposix::testing;
#else
#include "windows/testcontrols.h"
namespace testing_ = wintesting;
#endif

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace wizardcomponent_test {

// The numbers come back in the plug view test: getExtent must answer 120 and 40 for this panel,
// which has no size limit.
const char8* const kTemplates =
	"<template name=\"Panel\" size=\"0,0,120,40\"><view size=\"0,0,120,40\"/></template>";
// The named control gives the builder something to ask the controller for, which is how the
// running dialog's test learns that a build took place.
const char8* const kDialog =
	"<template name=\"Ask\" title=\"Ask\" buttons=\"ok|cancel\"><view size=\"0,0,120,40\">"
	"<control class=\"visible-switch\" name=\"asked\" size=\"0,0,10,10\"/></view></template>";

// Created through the class factory by a class ID, as a module does; the
// holder keeps the builder interface.
IUIWizardService* createByClassID (int32 index)
{
	// index must lie within classIDs, as nothing checks it. The caller owns the reference it gets
	// and gives it back with release.
	FUnknown* made = ClassFactory::instance ()->createInstanceByID (UIWizardComponent::classIDs[index]);
	// A plain cast without a lookup: it holds as long as the factory hands out the FUnknown of the
	// IUIWizardService base. Null stays null, so the caller can test the result.
	return static_cast<IUIWizardService*> (made);
}

// Borrows the object and adds no reference. The downcast is unchecked, so it fits just the
// services that createByClassID made.
UIWizardComponent* componentOf (IUIWizardService* service)
{
	return static_cast<UIWizardComponent*> (service);
}

// A module's controller, seen by the builder as a plug-in's controller: it
// notes which builder was current whenever a build asked it for a value or
// for a view.
class ModuleController: public FObject, public IPlugController
{
public:
	// A query for the view factory is noted but not answered here: control runs past both tests to
	// FObject, so this class offers no view factory of its own.
	tresult queryInterface (const uint8* iid, void** obj) override
	{
		if (isPlugId (iid, IPlugViewFactory2::iid))
			currentDuringBuild.push_back (UIWizard::current);
		if (isPlugId (iid, IPlugController::iid))
		{
			// The reference is counted before the pointer goes out, because the caller of a
			// successful query releases it. The cast picks the IPlugController base, whose address
			// can differ from the FObject one.
			addRef ();
			*obj = static_cast<IPlugController*> (this);
			return kResultOk;
		}
		return FObject::queryInterface (iid, obj);
	}
	// Both bases bring reference methods; forwarding them to FObject keeps one count for the
	// object, whichever base a caller holds.
	uint32 addRef () override { return FObject::addRef (); }
	uint32 release () override { return FObject::release (); }
	// Notes the builder, then answers that there is no value, so the tests need no real values
	// behind the controller.
	tresult getValue (const char8*, FUnknown** out) override
	{
		currentDuringBuild.push_back (UIWizard::current);
		*out = nullptr;
		return kResultFalse;
	}
	FUnknown* asUnknown () { return static_cast<IPlugController*> (this); }
	// One entry per question, in the order asked. The pointers are compared and not followed.
	std::vector<UIWizard*> currentDuringBuild;
};

} // namespace wizardcomponent_test

using namespace wizardcomponent_test;

TEST (UIWizardComponent, EveryClassIDMakesAComponentThatAnswersItsInterfaces)
{
	// Whichever ID made the component, the answers must be the same, so the whole set of queries
	// runs for each of the four.
	for (int32 index = 0; index < 4; index++)
	{
		SCOPED_TRACE (index);
		IUIWizardService* service = createByClassID (index);
		ASSERT_NE (service, nullptr);
		UIWizardComponent* component = componentOf (service);

		void* answer = nullptr;
		// A class ID also works as an interface ID. Each successful query adds a reference,
		// released before the next one, so that the last release below can end the component.
		for (const FUID& classID : UIWizardComponent::classIDs)
		{
			ASSERT_EQ (service->queryInterface (classID, &answer), kResultOk);
			EXPECT_EQ (answer, static_cast<IUIWizardService*> (component));
			service->release ();
		}
		const uint8 transformID[16] = {0xFD, 0xB5, 0x04, 0x7D, 0xC9, 0xE2, 0xFB, 0x43,
		                               0x9C, 0xE9, 0x5C, 0x90, 0x38, 0x99, 0x4D, 0x1C};
		// The interface bases have addresses of their own, so the answer is compared with, and
		// released through, the base that was asked for. A cast of the void pointer to another
		// base would call through the wrong table.
		ASSERT_EQ (service->queryInterface (transformID, &answer), kResultOk);
		EXPECT_EQ (answer, static_cast<IUIColorTransformService*> (component));
		static_cast<IUIColorTransformService*> (answer)->release ();

		const uint8 unknownID[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
		ASSERT_EQ (service->queryInterface (unknownID, &answer), kResultOk);
		// This query leads to the colour service's base, not to the builder interface that the
		// service pointer holds.
		EXPECT_EQ (answer, static_cast<IUIColorService*> (component));
		static_cast<IUIColorService*> (answer)->release ();

		const uint8 zeroID[16] = {};
		ASSERT_EQ (service->queryInterface (zeroID, &answer), kResultOk);
		EXPECT_EQ (answer, component->getWizard ());
		static_cast<UIWizard*> (answer)->release ();
		// The component's wizard is not the shared one, which is what lets two components hold
		// different templates.
		EXPECT_NE (component->getWizard (), UIWizard::instance);

		const uint8 otherID[16] = {1, 2, 3};
		// A refused query adds no reference, so the service's own is the one left to release.
		EXPECT_EQ (service->queryInterface (otherID, &answer), kNoInterface);
		service->release ();
	}
}

TEST (UIWizardComponent, TwoComponentsHoldIndependentDescriptions)
{
	IUIWizardService* first = createByClassID (0);
	IUIWizardService* second = createByClassID (1);
	EXPECT_EQ (first->addDescriptionText (kTemplates), kResultOk);

	FUnknown* view = nullptr;
	ASSERT_EQ (first->createView ("Panel", nullptr, &view), kResultOk);
	ASSERT_NE (view, nullptr);
	EXPECT_TRUE (static_cast<UView*> (view)->isKindOf ("UBaseView"));
	view->release ();

	// The odd pointer is a marker that is never followed. createView must overwrite it with null
	// on failure, while the window and plug view calls of the next test leave theirs alone.
	view = reinterpret_cast<FUnknown*> (0x1);
	EXPECT_EQ (second->createView ("Panel", nullptr, &view), kResultFalse);
	EXPECT_EQ (view, nullptr);
	// The text added to the first component must not reach the shared wizard either.
	EXPECT_EQ (UIWizard::getInstance ()->getDescription ()->findTemplate ("Panel"), nullptr);
	first->release ();
	second->release ();
}

TEST (UIWizardComponent, FailuresAnswerWithoutTouchingOutArguments)
{
	IUIWizardService* service = createByClassID (3);
	UIWizardComponent* component = componentOf (service);
	service->addDescriptionText (kTemplates);

	// Not a native path: nothing loaded, no alert.
	FPath notNative (u"skin.xml", u"", FPath::kFile);
	// Both calls are turned down before the description is replaced: the "Panel" template is still
	// found afterwards.
	EXPECT_EQ (service->loadSkin (static_cast<FObject*> (&notNative)), kInvalidArgument);
	EXPECT_EQ (service->loadSkin (nullptr), kInvalidArgument);
	EXPECT_NE (component->getWizard ()->getDescription ()->findTemplate ("Panel"), nullptr);

	// No template: the out arguments stay as they were.
	IWindow* window = reinterpret_cast<IWindow*> (0x1);
	// None of the four calls may write its out argument on failure, so one marker pointer serves
	// them all and is checked once at the end.
	EXPECT_EQ (service->openFloatingWindow ("Missing", nullptr, &window), kResultFalse);
	EXPECT_EQ (service->openModalWindow ("Missing", nullptr, &window), kResultFalse);
	EXPECT_EQ (service->openPopup ("Missing", nullptr, true, &window), kResultFalse);
	EXPECT_EQ (service->openPopupWithTimeout ("Missing", nullptr, 10, &window), kResultFalse);
	EXPECT_EQ (window, reinterpret_cast<IWindow*> (0x1));
	FUnknown* object = reinterpret_cast<FUnknown*> (0x1);
	EXPECT_EQ (service->createPlugViewObsolete ("Missing", nullptr, &object), kResultFalse);
	EXPECT_EQ (service->getBitmap ("Missing", &object), kResultFalse);
	EXPECT_EQ (object, reinterpret_cast<FUnknown*> (0x1));
	INativePlugView* plugView = reinterpret_cast<INativePlugView*> (0x1);
	EXPECT_EQ (service->createPlugView ("Missing", nullptr, &plugView), kResultFalse);
	EXPECT_EQ (plugView, reinterpret_cast<INativePlugView*> (0x1));
	EXPECT_EQ (service->runDialog ("Missing", nullptr), kResultFalse);

	// argb starts at 7, a value that no colour here has, so a failed lookup that wrote to it would
	// show.
	uint32 argb = 7, group = 7;
	IUIColorService* colors = component;
	EXPECT_EQ (colors->getColor ("Missing", argb), kResultFalse);
	EXPECT_EQ (colors->getColorAndGroup ("Missing", argb, group), kResultFalse);
	EXPECT_EQ (argb, 7u);

	UIDescription* description = component->getWizard ()->getDescription ();
	description->setColor ("accent", UColor (0xFF336699u));
	// The description holds no other colour, so the new one is child 0 of the scheme section.
	// Setting its group by hand gives getColorAndGroup something to report besides the colour.
	static_cast<UIColorElement*> (description->getSchemeSection ()->getChild (0))->group = kGroupDisplay;
	EXPECT_EQ (colors->getColor ("accent", argb), kResultOk);
	EXPECT_EQ (argb, 0xFF336699u);
	EXPECT_EQ (colors->getColorAndGroup ("accent", argb, group), kResultOk);
	EXPECT_EQ (group, uint32 (kGroupDisplay));

	IUIColorTransformService* transforms = component;
	object = reinterpret_cast<FUnknown*> (0x1);
	// Unlike the lookups above, this call fails and still clears its out argument.
	EXPECT_EQ (transforms->reserved1 (&object), kResultFalse);
	EXPECT_EQ (object, nullptr);
	EXPECT_EQ (transforms->reserved2 (nullptr), kResultFalse);
	EXPECT_EQ (transforms->applyColorTransforms (nullptr), kResultOk);
	service->release ();
}

TEST (UIWizardComponent, PlugViewsWrapTheBuiltView)
{
	IUIWizardService* service = createByClassID (0);
	service->addDescriptionText (kTemplates);
	// The second text joins the first, so both templates can be built from the same component.
	service->addDescriptionText (
		"<template name=\"Sized\" sizelimit=\"10,10,500,500\"><view size=\"0,0,50,30\"/></template>");
	INativePlugView* plugView = nullptr;
	ASSERT_EQ (service->createPlugView ("Panel", nullptr, &plugView), kResultOk);
	int32 rect[4] = {};
	ASSERT_EQ (plugView->getExtent (rect), kResultOk);
	EXPECT_EQ (rect[2], 120);
	EXPECT_EQ (rect[3], 40);
	// "Panel" has no size limit and cannot be resized; "Sized" allows 10 to 500 and can.
	EXPECT_NE (plugView->isResizable (), kResultOk);
	plugView->release ();
	ASSERT_EQ (service->createPlugView ("Sized", nullptr, &plugView), kResultOk);
	EXPECT_EQ (plugView->isResizable (), kResultOk);
	plugView->release ();

	FUnknown* old = nullptr;
	ASSERT_EQ (service->createPlugViewObsolete ("Panel", nullptr, &old), kResultOk);
	ASSERT_NE (old, nullptr);
	old->release ();
	service->release ();
}

// Adds nothing to DialogTest; it groups the tests that open windows or use helpers such as then
// and frontDialog.
class UIWizardComponentWindows: public DialogTest
{
};

TEST_F (UIWizardComponentWindows, BuildsRunUnderTheComponentsWizardAndRestoreTheCurrentOne)
{
	IUIWizardService* service = createByClassID (2);
	service->addDescriptionText (
	    "<template name=\"V\"><view size=\"0,0,20,20\"><control class=\"ModuleOwnView\" "
	    "size=\"0,0,10,10\"/></view></template>");
	// The current builder is shared by the process, so its value before the build is kept for the
	// comparisons below.
	UIWizard* before = UIWizard::current;
	ModuleController* controller = new ModuleController;
	FUnknown* view = nullptr;
	ASSERT_EQ (service->createView ("V", controller->asUnknown (), &view), kResultOk);
	view->release ();
	// Without this check a controller that was not asked would let the loop pass with nothing
	// compared.
	ASSERT_FALSE (controller->currentDuringBuild.empty ());
	for (UIWizard* current : controller->currentDuringBuild)
		EXPECT_EQ (current, componentOf (service)->getWizard ());
	EXPECT_EQ (UIWizard::current, before);

	// Also when nothing is built.
	EXPECT_EQ (service->createView ("Missing", controller->asUnknown (), &view), kResultFalse);
	EXPECT_EQ (UIWizard::current, before);
	controller->release ();
	service->release ();
}

TEST_F (UIWizardComponentWindows, ARunningDialogBuildsUnderTheComponentsWizard)
{
	IUIWizardService* service = createByClassID (1);
	service->addDescriptionText (kDialog);
	UIWizard* before = UIWizard::current;
	ModuleController* controller = new ModuleController;
	// runDialog returns when the dialog has ended, so the key that ends it must be queued
	// beforehand.
	then ([] { testing_::typeKey (VK_RETURN); });
	service->runDialog ("Ask", controller->asUnknown ());
	// The dialog asked its controller while it was built.
	ASSERT_FALSE (controller->currentDuringBuild.empty ());
	EXPECT_EQ (controller->currentDuringBuild[0], componentOf (service)->getWizard ());
	EXPECT_EQ (UIWizard::current, before);
	// A loop that did not run leaves its step unused.
	gMessenger->removePosted (script);
	controller->release ();
	service->release ();
}

TEST_F (UIWizardComponentWindows, AFailedLoadShowsTheValidationAlertAndSetsTheOptionsBit)
{
	IUIWizardService* service = createByClassID (3);
	service->addDescriptionText (kTemplates);
	std::u16string message;
	// Runs inside loadSkin, while the alert waits, and so can capture the local message by
	// reference.
	then ([&] {
		UWindow* dialog = frontDialog ();
		auto* alert = dialog ? dynamic_cast<UAlertController*> (castToCmObject (dialog->getController ())) : nullptr;
		if (alert && alert->getMessage ())
			message = alert->getMessage ();
		// Typed whether or not the alert was recognised; otherwise a dialog of another kind would
		// stay open and loadSkin would not return.
		testing_::typeKey (VK_RETURN);
	});
	// The options bit is set afterwards, whatever it was before.
	const uint32 options = UIDescription::options;
	// Cleared first, so that finding the bit set afterwards proves that loadSkin set it. The
	// options are static, so the old value is put back below.
	UIDescription::options &= ~UIDescription::kResetScheme;
	FNPath missing (u"Z:\\nowhere\\trackloft-missing-skin.xml", FPath::kFile);
	EXPECT_EQ (service->loadSkin (static_cast<FObject*> (&missing)), kResultFalse);
	EXPECT_TRUE (UIDescription::options & UIDescription::kResetScheme);
	UIDescription::options = options;
	// A search backwards from position 0 can match at the start alone, so this reads "starts
	// with". An empty message, left when no alert came up, gives npos and fails.
	EXPECT_EQ (message.rfind (u"Skin validation failed: ", 0), 0u);
	// The failed load kept the description.
	EXPECT_NE (componentOf (service)->getWizard ()->getDescription ()->findTemplate ("Panel"), nullptr);
	service->release ();
}

TEST_F (UIWizardComponentWindows, ClosedWindowsLeaveTheListAndTheRestCloseWithTheComponent)
{
	IUIWizardService* service = createByClassID (2);
	UIWizardComponent* component = componentOf (service);
	service->addDescriptionText (kTemplates);
	// Later counts are relative to this one, since other windows may be open.
	const int32 windowsBefore = gDesktop->countWindows ();

	IWindow* window = nullptr;
	ASSERT_EQ (service->openFloatingWindow ("Panel", nullptr, &window), kResultOk);
	ASSERT_NE (window, nullptr);
	EXPECT_EQ (component->countWindows (), 1);
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore + 1);
	// The component keeps its own list beside the desktop's. A close must take the window out of
	// both before requestClose returns, as no message loop runs in between.
	window->requestClose ();
	EXPECT_EQ (component->countWindows (), 0);
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore);

	// A component whose window closed first closes nothing when it goes.
	IUIWizardService* other = createByClassID (0);
	other->addDescriptionText (kTemplates);
	IWindow* otherWindow = nullptr;
	ASSERT_EQ (other->openFloatingWindow ("Panel", nullptr, &otherWindow), kResultOk);
	otherWindow->requestClose ();
	IWindow* kept = nullptr;
	ASSERT_EQ (service->openFloatingWindow ("Panel", nullptr, &kept), kResultOk);
	// The window still open belongs to the first component. Releasing the other one must not close
	// it, so the count stays at one above the start.
	other->release ();
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore + 1);
	kept->requestClose ();
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore);

	// One left open closes with the component.
	window = nullptr;
	ASSERT_EQ (service->openFloatingWindow ("Panel", nullptr, &window), kResultOk);
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore + 1);
	// The last reference goes, and with it the component, which closes the window it still lists.
	service->release ();
	EXPECT_EQ (gDesktop->countWindows (), windowsBefore);
}

TEST_F (UIWizardComponentWindows, PopupsTakeTheirFlagAndTimeout)
{
	IUIWizardService* service = createByClassID (3);
	service->addDescriptionText (kTemplates);
	IWindow* window = nullptr;
	ASSERT_EQ (service->openPopup ("Panel", nullptr, true, &window), kResultOk);
	UPopupWindow* popup = static_cast<UPopupWindow*> (gDesktop->findWindowByType (UWindow::kPopup));
	ASSERT_NE (popup, nullptr);
	EXPECT_TRUE (popup->isRunningPopup ());
	// Closed so that the next search by type finds the new popup and not this one.
	window->requestClose ();

	ASSERT_EQ (service->openPopupWithTimeout ("Panel", nullptr, 250, &window), kResultOk);
	popup = static_cast<UPopupWindow*> (gDesktop->findWindowByType (UWindow::kPopup));
	ASSERT_NE (popup, nullptr);
	EXPECT_EQ (popup->getAutoCloseTimeout (), 250);
	service->release ();
}
