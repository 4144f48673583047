/*
 * Runs the edit history window: it turns the dialog's values into calls on a GActionProcessor and
 * turns the processor's changes into messages for the table and the branch view. Values report to
 * objectChanged, which hands them to valueChanged; the processor reports there too, and its
 * changes go on as history, branch or replacement messages. The shown branch is shared state: -1
 * follows the active path, any other number pins one branch. Whoever changes the branch or the
 * processor calls updateStates before notifyChange, so dependents find the buttons already up to
 * date.
 */
#include "graphed/gactionprocessorcontroller.h"

#include "base/fclassregistry.h"
#include "base/fmessage.h"
#include "graphed/gaction.h"
#include "graphed/gactionbranchview.h"
#include "graphed/gactionprocessor.h"
#include "graphed/gactionprocessordef.h"
#include "gui/app/ubaseview.h"
#include "gui/app/udesktop.h"
#include "gui/app/ulistvalue.h"
#include "gui/app/uvalue.h"
#include "gui/app/uwindow.h"
#include "gui/app/uwindowfilter.h"
#include "gui/dialogs/ualertcontroller.h"
#include "gui/draw/uscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiviewelement.h"
#include "gui/skin/uiwizard.h"
#include "gui/utranslator.h"
#include "gui/views/ucolumnlist.h"
#include "gui/views/umatrixview.h"
#include "gui/views/uscrollview.h"

#include <new>

// Creation by class name uses the default constructor arguments, so an instance can exist without
// a processor; this is why the methods test it for null.
MetaClass GActionProcessorController::metaClass ("GActionProcessorController",
                                                 &createFObject<GActionProcessorController>, nullptr,
                                                 &UValueContainer::metaClass);

// The names in this text are bound by string: value names must match addValues, "matrix" and
// "branches" must match createView, and "hasFilters" must match getCondition. The extensible view
// finds its two parts through the template names in base and extension. Renaming one side alone
// breaks the binding.
const char8* const GActionProcessorController::kDialogDescription =
    "<skin>"
    "<template name=\"UndoRedoDialog\" title=\"Edit History\" style=\"panelstyle|sizable|sizegrip|rememberpos\">"
    " <rowcol style=\"vertical\" spacing=\"0,0,5,5\" attach=\"all\">"
    "  <extensible name=\"branchesEnabled\" size=\"0,0,580,300\" attach=\"all\""
    "   style=\"bottom|resize|separator|no-defsize\" base=\"UndoRedoMatrix\" extension=\"UndoRedoBranches\"/>"
    "  <variant condition=\"hasFilters\">"
    "   <optmenu name=\"filterList\" title=\"Filter\" size=\"5,0,580,20\" style=\"border|title\""
    "    displaywidth=\"200\" attach=\"bottom|left\"/>"
    "   <view size=\"0,0,5,5\" attach=\"bottom\"/>"
    "  </variant>"
    " </rowcol>"
    "</template>"
    "<template name=\"UndoRedoMatrix\">"
    " <view name=\"matrix\" size=\"0,0,580,300\" attach=\"all\"/>"
    "</template>"
    "<template name=\"UndoRedoBranches\" size=\"0,0,580,200\">"
    " <rowcol style=\"vertical\" attach=\"all\">"
    "  <rowcol style=\"horizontal\" spacing=\"2,2,5,5\">"
    "   <switch name=\"activateSelected\" title=\"Activate Selected\" size=\"0, 0, 0, 20\" style=\"button|rollover\"/>"
    "   <switch name=\"removeInactive\" title=\"Remove Inactive\" size=\"0, 0, 0, 20\" style=\"button|rollover\"/>"
    "  </rowcol>"
    "  <view name=\"branches\" size=\"0,24,580,176\" attach=\"all\"/>"
    " </rowcol>"
    "</template>"
    "</skin>";

namespace gactionprocessorcontroller_detail {

constexpr const char8* kDefaultTemplate = "UndoRedoDialog";
// Style words of the table: both bars hidden while not needed, border, title;
// the last column extends.
constexpr uint32 kMatrixStyle = 0x18017;
constexpr uint32 kMatrixStyleHigh = 4;
// The branch view's scroll view: the same without a title.
constexpr uint32 kBranchesStyle = 0x18013;
constexpr int32 kBranchesBackgroundBrush = 28;
constexpr int32 kFloatingWindow = 2;

// The English text is itself the lookup key, so rewording a string at a call also changes which
// translation is looked up.
const char16* tr (const char16* key)
{
	return FTranslationTable::lookup (key);
}

} // namespace gactionprocessorcontroller_detail

namespace gapctl = gactionprocessorcontroller_detail;

//------------------------------------------------------------------------------
// Construction
//------------------------------------------------------------------------------
GActionProcessorController::GActionProcessorController (GActionProcessor* processor, IActionFilter* fixedFilter)
: processor (processor), fixedFilter (fixedFilter), ownsFixedFilter (true), branch (-1)
{
	if (processor)
	{
		processor->addRef ();
		processor->addDependent (this);
	}
	// The values must exist before updateStates, which looks them up by tag and skips those it
	// does not find.
	addValues ();
	updateStates ();
}

GActionProcessorController::GActionProcessorController (const GActionProcessorController& other)
: UValueContainer (other), processor (other.processor), fixedFilter (other.fixedFilter), ownsFixedFilter (false),
  branch (other.branch)
{
	// The copy takes a reference and a dependency of its own because its destructor gives back
	// both.
	if (processor)
	{
		processor->addRef ();
		processor->addDependent (this);
	}
}

GActionProcessorController::~GActionProcessorController ()
{
	if (processor)
	{
		// The dependency ends before the reference is given back: release may delete the
		// processor, and a processor that lives on must not notify a destroyed controller.
		processor->removeDependent (this);
		processor->release ();
	}
	if (ownsFixedFilter)
		delete fixedFilter;
	removeAll ();
}

CmObject* GActionProcessorController::clone ()
{
	return new (std::nothrow) GActionProcessorController (*this);
}

void GActionProcessorController::addValues ()
{
	FUnknown* owner = asController ();
	// The same test as the "hasFilters" condition, so the filter menu is built only when its value
	// exists. A fixed filter leaves the user nothing to choose.
	if (!fixedFilter && GActionFilterItem::countFilters () > 0)
	{
		auto* list = static_cast<UStringListValue*> (addStringListValue (owner, kFilterList, "filterList"));
		// Entry 0 stands for no filter and is the initial choice; getCurrentFilter relies on this
		// offset of one.
		list->addString (u"-");
		for (int32 i = 0; i < GActionFilterItem::countFilters (); i++)
			if (GActionFilterItem* item = GActionFilterItem::getItem (i))
				list->addString (item->getName ().text16 ());
		list->setIntValue (0);
	}
	addPlainValue (owner, kActivateSelected, "activateSelected");
	addPlainValue (owner, kRemoveInactive, "removeInactive");
	addPlainValue (owner, kBranchesEnabled, "branchesEnabled");
	addPlainValue (owner, kPerformUndo, "performUndo");
	addPlainValue (owner, kPerformRedo, "performRedo");
}

//------------------------------------------------------------------------------
// The window
//------------------------------------------------------------------------------
bool GActionProcessorController::showHistory (GActionProcessor* processor, UWindow* owner)
{
	// One window per processor: an open window that the filter matches is brought forward instead
	// of opening a second one.
	WindowModelFilter filter (processor);
	if (gDesktop)
		if (UWindow* open = gDesktop->findWindow (filter))
		{
			open->activate ();
			return true;
		}
	auto* controller = new (std::nothrow) GActionProcessorController (processor, nullptr);
	if (!controller)
		return false;
	bool opened = controller->runDialog (owner, nullptr);
	// Gives back the creation reference whether or not the window opened; from here on an open
	// dialog's views and values keep the controller alive, and after a failure nothing does.
	controller->release ();
	return opened;
}

bool GActionProcessorController::runDialog (UView* owner, const char8* templateName)
{
	UIWizard* builder = UIWizard::instance;
	if (!builder)
		return false;
	if (!templateName)
	{
		templateName = gapctl::kDefaultTemplate;
		// The built-in text is added only when the description lacks the default template, so a
		// skin can supply its own dialog. A template name passed by the caller gets no such
		// fallback.
		UIDescription* description = builder->getDescription ();
		if (description && !description->findTemplate (templateName))
			builder->addDescriptionText (kDialogDescription);
	}
	UView* view = builder->createViewFromTemplate (templateName, asController (), 0);
	if (!view)
		return false;
	// The cast to UBaseView further down depends on this test; a template that yields another kind
	// of view is released and refused.
	if (!view->isKindOf ("UBaseView"))
	{
		view->release ();
		return false;
	}
	// Adds the owner's name to the title, which tells the history windows of different owners
	// apart.
	if (owner && !owner->getName ().isEmpty ())
	{
		String name (view->getName ());
		name.append (" - ");
		name.append (owner->getName ());
		view->setName (name.text8 ());
	}
	UWindow* window = static_cast<UBaseView*> (view)->openWindow (gapctl::kFloatingWindow, true, true);
	// The local reference is dropped before the result is tested, so the failure path has nothing
	// left to release.
	view->release ();
	if (!window)
		return false;
	// The window is attached to the owner's window, or to the desktop when there is no owner or
	// the owner is in no window.
	UWindow* ownerWindow = owner ? owner->getWindow () : nullptr;
	if (ownerWindow)
		ownerWindow->addOwnedWindow (window);
	else if (gDesktop)
		gDesktop->addOwnedWindow (window);
	return true;
}

int32 GActionProcessorController::handleMessage (FMessage* message)
{
	if (message && message->isMessage ("ModelCompare"))
	{
		// The null test matters for a controller without a processor: a message without a model
		// would otherwise compare equal to it.
		CmObject* model = message->getObject ("Model");
		if (model && model == static_cast<CmObject*> (processor))
			return 1;
	}
	return UValueContainer::handleMessage (message);
}

//------------------------------------------------------------------------------
// The view builder's questions
//------------------------------------------------------------------------------
UValue* GActionProcessorController::getValue (const char8* name)
{
	return UValueContainer::getValue (name);
}

CmObject* GActionProcessorController::getObject (const char8* name)
{
	// The dialog's own values take precedence; other names go to the base class.
	if (UValue* value = UValueContainer::getValue (name))
		return value;
	return UValueContainer::getObject (name);
}

bool GActionProcessorController::getCondition (const char8* name)
{
	ConstString word (name ? name : "");
	if (word == "hasFilters")
		return !fixedFilter && GActionFilterItem::countFilters () > 0;
	if (word == "showBranches")
		return GActionProcessor::getKeepBranches ();
	return false;
}

UView* GActionProcessorController::createView (UIViewElement* element, UIDescription* description)
{
	// Names this controller does not make, and views it failed to make, are passed on to the base
	// class.
	if (UView* view = createView (element ? element->getName ().text8 () : nullptr, element))
		return view;
	return UValueContainer::createView (element, description);
}

UView* GActionProcessorController::createView (const char8* name, UIViewElement* element)
{
	ConstString word (name ? name : "");
	URect rect;
	if (element)
		element->getSizeRect (rect);
	// An attachment of 0 is not applied, so the new view keeps the one it was constructed with.
	uint32 attachment = element ? element->attachment : 0;
	if (word == "matrix")
	{
		auto* def = new (std::nothrow) GActionProcessorDef (this);
		if (!def)
			return nullptr;
		auto* table = new (std::nothrow) UMatrixView (rect, gapctl::kMatrixStyle, gapctl::kMatrixStyleHigh, def,
		                                              GActionProcessorDef::createColumns (), -1, 0);
		if (table && attachment)
			table->setAttachment (attachment);
		return table;
	}
	if (word == "branches")
	{
		auto* branches = new (std::nothrow) GActionBranchView (this);
		if (!branches)
			return nullptr;
		auto* scroller = new (std::nothrow) UScrollView (rect, gapctl::kBranchesStyle, branches, -1);
		if (!scroller)
			return nullptr;
		if (UScheme* scheme = UScheme::currentOrDefault ())
			scroller->setBackground (scheme->getBrush (gapctl::kBranchesBackgroundBrush));
		if (attachment)
			scroller->setAttachment (attachment);
		return scroller;
	}
	return nullptr;
}

//------------------------------------------------------------------------------
// State
//------------------------------------------------------------------------------
void GActionProcessorController::updateStates ()
{
	// Without a processor the history counts as a single branch 0, which disables both branch
	// buttons. With three branches, branch 0 active and branch 2 shown, both are enabled; with
	// branch set to -1, shown equals current and only "removeInactive" stays enabled.
	int32 count = processor ? processor->getBranchCount () : 1;
	int32 current = processor ? processor->getActiveBranch () : 0;
	int32 shown = branch == -1 ? current : branch;
	if (UValue* value = findValue (kActivateSelected))
		value->setEnabled (shown != current);
	if (UValue* value = findValue (kRemoveInactive))
		value->setEnabled (count > 1);
	if (UValue* value = findValue (kBranchesEnabled))
		value->setIntValue (GActionProcessor::getKeepBranches () ? 1 : 0);
}

bool GActionProcessorController::setProcessor (GActionProcessor* newProcessor, bool notify)
{
	// Besides saving work, this keeps the held processor from being released and then retained
	// again, when the release could already have deleted it.
	if (newProcessor == processor)
		return false;
	if (processor)
	{
		processor->removeDependent (this);
		processor->release ();
	}
	processor = newProcessor;
	if (processor)
	{
		processor->addRef ();
		processor->addDependent (this);
	}
	// With notify false neither the button states nor the dependents are refreshed; that is left
	// to the caller.
	if (notify)
	{
		updateStates ();
		notifyChange (kProcessorReplaced);
	}
	return true;
}

void GActionProcessorController::selectBranch (int32 newBranch)
{
	// The active branch is stored as -1 so that the table keeps following the active path when it
	// changes later. If branch 2 is active and -1 is already stored, choosing 2 changes nothing
	// and tells nobody.
	if (processor && newBranch == processor->getActiveBranch ())
		newBranch = -1;
	if (newBranch == branch)
		return;
	branch = newBranch;
	updateStates ();
	notifyChange (kBranchShown);
}

IActionFilter* GActionProcessorController::getCurrentFilter ()
{
	if (fixedFilter)
		return fixedFilter;
	if (GActionFilterItem::countFilters () == 0)
		return nullptr;
	UValue* list = findValue (kFilterList);
	// Menu entry k selects filter k - 1: entry 2 gives filter 1, and entry 0, like a missing list,
	// gives null.
	int32 k = list ? list->getIntValue () : 0;
	return k > 0 ? GActionFilterItem::getFilter (k - 1) : nullptr;
}

//------------------------------------------------------------------------------
// Changes
//------------------------------------------------------------------------------
bool GActionProcessorController::confirmRemovingBranches ()
{
	// Only the first button answers 1; every other result counts as a refusal.
	return UAlertController::showAlert (gapctl::tr (u"This will remove all inactive redo branches.\n\nDo you want to continue?"),
	                                    UAlertController::kWarning, gapctl::tr (u"Continue"), gapctl::tr (u"Cancel"), nullptr,
	                                    nullptr) == 1;
}

void GActionProcessorController::objectChanged (CmObject* changed, int32 message)
{
	if (!changed)
		return;
	// Dependents told from here may drop their references to the controller; this one keeps it
	// alive until the method returns.
	TRefHolder<GActionProcessorController> keep (this);
	if (changed == static_cast<CmObject*> (processor))
	{
		// A jump tells once, when it ends.
		if (processor->getFlags () & GActionProcessor::kBusy)
			return;
		// Read now: the processor clears it once its dependents were told.
		bool restructured = (processor->getFlags () & GActionProcessor::kTreeChanged) != 0;
		// A new action extends the active path, so a table pinned to another branch goes back to
		// following it. Dependents then receive two messages, kBranchShown first and the history
		// message after it.
		if (message == GActionProcessorBase::kActionRecorded && branch != -1)
		{
			branch = -1;
			updateStates ();
			notifyChange (kBranchShown);
		}
		updateStates ();
		notifyChange (restructured ? kProcessorReplaced : kHistoryChanged);
		return;
	}
	if (changed->isKindOf ("UValue"))
	{
		valueChanged (static_cast<UValue*> (changed));
		return;
	}
	UValueContainer::objectChanged (changed, message);
}

void GActionProcessorController::valueChanged (UValue* value)
{
	int32 on = value->getIntValue ();
	switch (value->getTag ())
	{
		case kFilterList:
			notifyChange (kFilterChanged);
			break;
		case kActivateSelected:
			// Branch is tested again after the jump because dependents told during setActiveBranch
			// can have called selectBranch, which may already have set it to -1 and announced
			// that. When a step fails the shown branch stays as it was.
			if (on && branch != -1 && processor && processor->setActiveBranch (branch) && branch != -1)
			{
				branch = -1;
				updateStates ();
				notifyChange (kBranchShown);
			}
			break;
		case kRemoveInactive:
			if (!on || !processor)
				break;
			// The question is asked only when there are inactive branches to lose.
			if (processor->getBranchCount () > 1 && !confirmRemovingBranches ())
				break;
			processor->removeInactiveBranches ();
			break;
		case kBranchesEnabled:
			// Keeping branches is a process-wide setting, so the question depends on
			// hasAnyBranches and not on this processor's branch count. A refusal sets the value
			// back to 1 and leaves the setting untouched.
			if (on == 0 && GActionProcessor::hasAnyBranches () && !confirmRemovingBranches ())
			{
				value->setIntValue (1);
				break;
			}
			GActionProcessor::setKeepBranches (on > 0);
			// Without a processor no change can come back through objectChanged, so the states are
			// refreshed here.
			if (!processor)
				updateStates ();
			break;
		case kPerformUndo:
		case kPerformRedo:
		{
			// Acts only on a positive value, so a value returning to 0 does not trigger a second
			// step.
			if (on <= 0 || !processor)
				break;
			bool undo = value->getTag () == kPerformUndo;
			// With a filter one command can take several steps: if the two latest actions are
			// unselected and the third is selected, undoTo undoes all three. Without a filter it
			// is a single step.
			if (IActionFilter* filter = getCurrentFilter ())
				undo ? processor->undoTo (filter) : processor->redoTo (filter);
			else
				undo ? processor->undo () : processor->redo ();
			break;
		}
		default:
			break;
	}
}
