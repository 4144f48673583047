#pragma once
// GApplication: the application object of an editor application, whose menu
// items show the keys of the command manager's commands.

#include "gui/app/uapp.h"

class UMenuItem;

// The process's one application object when it is an editor application;
// GUI thread only.
class GApplication: public UApplication
{
public:
	DECLARE_FCLASS (GApplication, UApplication)

	GApplication (int32 mode, const char8* name);

	// Ties the item to the command of the category and name: the item is
	// hidden while the command is not shown and shows the command's first
	// key. Nothing for a null item or a command that does not exist.
	virtual void bindKeyCommand (UMenuItem* item, const char8* category, const char8* name);
};
