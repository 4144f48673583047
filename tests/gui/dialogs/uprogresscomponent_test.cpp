// The progress dialog object as other code reaches it: through the class
// registry by class ID and the IProgressDialog interface.

#include "gui/dialogs/iprogressdialog.h"

#include "base/fclassregistry.h"
#include "gui/dialogs/progressdialogcomponent.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Creates the object the way the upload tool does.
IProgressDialog* createProgressDialog ()
{
	// Creation gives one reference and queryInterface adds another, so the first is released and
	// the caller owns exactly one. If the interface is refused, dialog stays null and the release
	// destroys the object.
	FUnknown* unknown = ClassFactory::instance ()->createInstanceByID (kProgressDialogClassID);
	if (!unknown)
		return nullptr;
	IProgressDialog* dialog = nullptr;
	unknown->queryInterface (IProgressDialog::iid, reinterpret_cast<void**> (&dialog));
	unknown->release ();
	return dialog;
}

} // namespace

// Compares the raw bytes with a written-out copy, which catches a change of byte order that a
// comparison of two constants built the same way would miss.
TEST (ProgressDialogComponent, ClassIDIsTheInterfaceIDInMemoryOrder)
{
	const uint8 expected[16] = {0x0A, 0x1B, 0x7F, 0x19, 0x44, 0x14, 0x7F, 0x47,
	                            0x93, 0x65, 0xD3, 0xC6, 0xF0, 0xB5, 0xAC, 0xA2};
	EXPECT_EQ (std::memcmp (kProgressDialogClassID.bytes (), expected, 16), 0);
	EXPECT_TRUE (kProgressDialogClassID == IProgressDialog::iid);
}

TEST (ProgressDialogComponent, IsCreatedByClassIDAndAnswersItsInterface)
{
	IProgressDialog* dialog = createProgressDialog ();
	ASSERT_NE (dialog, nullptr);

	FUnknown* base = nullptr;
	ASSERT_EQ (dialog->queryInterface (FUnknown::iid, reinterpret_cast<void**> (&base)), kResultOk);
	// Asking for the base interface must lead back to the same object, at the same address as the
	// plain upcast.
	EXPECT_EQ (base, static_cast<FUnknown*> (dialog));
	base->release ();

	// A count of 0 shows that creation handed out one reference and that the queries left none
	// behind.
	EXPECT_EQ (dialog->release (), 0u);
}

// A newly created object has no dialog yet, so each operation must report that with its own code
// and not crash or claim success.
TEST (ProgressDialogComponent, EveryOperationWithoutAnOpenDialogAnswersNoDialog)
{
	IProgressDialog* dialog = createProgressDialog ();
	ASSERT_NE (dialog, nullptr);
	EXPECT_EQ (dialog->setMinimum (0), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->setMaximum (100), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->setValue (5), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->setText (u"x"), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->setSubMaximum (3), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->advanceSubValue (1), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->setInfo (u"x"), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->show (), IProgressDialog::kNoDialog);
	EXPECT_EQ (dialog->close (), IProgressDialog::kNoDialog);
	// The cast makes the comparison unsigned, as the code has its top bit set and would be
	// negative as a signed result.
	EXPECT_EQ (static_cast<uint32> (IProgressDialog::kNoDialog), 0x8000FFFFu);
	dialog->release ();
}
