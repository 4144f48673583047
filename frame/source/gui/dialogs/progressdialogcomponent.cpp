#include "gui/dialogs/progressdialogcomponent.h"

#include "base/fclassregistry.h"

#include <new>

constinit const FUID IProgressDialog::iid (0x197F1B0A, 0x1444477F, 0x9365D3C6, 0xF0B5ACA2);
constinit const FUID kProgressDialogClassID (0x197F1B0A, 0x1444477F, 0x9365D3C6, 0xF0B5ACA2);

namespace {

FUnknown* createProgressDialogComponent ()
{
	ProgressDialogComponent* component = new (std::nothrow) ProgressDialogComponent;
	return component ? static_cast<IProgressDialog*> (component) : nullptr;
}

// Known only by class ID: code asks for the interface, never for the class.
MetaClass progressDialogRecord (nullptr, &createProgressDialogComponent, kProgressDialogClassID);

}  // namespace

ProgressDialogComponent::ProgressDialogComponent () : dialog (nullptr), multiStep (false) {}

ProgressDialogComponent::~ProgressDialogComponent ()
{
	close ();
}

tresult ProgressDialogComponent::queryInterface (const uint8* iid, void** obj)
{
	if (IProgressDialog::iid == iid || FUnknown::iid == iid)
	{
		addRef ();
		*obj = static_cast<IProgressDialog*> (this);
		return kResultOk;
	}
	return FObject::queryInterface (iid, obj);
}

tresult ProgressDialogComponent::open (int32 /*kind*/, const char16* /*title*/, bool* /*cancelFlag*/)
{
	return kResultFailed;
}

tresult ProgressDialogComponent::setMinimum (int32 /*value*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::setMaximum (int32 /*value*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::setValue (int32 /*value*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::setText (const char16* /*text*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::setSubMaximum (int32 /*value*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::advanceSubValue (int32 /*amount*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::setInfo (const char16* /*text*/)
{
	return kNoDialog;
}

tresult ProgressDialogComponent::show ()
{
	return kNoDialog;
}

tresult ProgressDialogComponent::close ()
{
	return kNoDialog;
}
