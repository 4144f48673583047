#pragma once
// Window filters: small objects with one test, which the desktop's window
// searches hand every window to, front-most first.

#include "base/ftypes.h"

#include <vector>

class CmContainer;
class CmObject;
class IController;
class UWindow;

class WindowFilter
{
public:
	virtual ~WindowFilter () = default;
	virtual bool accept (CmObject* object) = 0;
};

// A window of one window type.
class WindowTypeFilter: public WindowFilter
{
public:
	explicit WindowTypeFilter (int32 type) : type (type) {}
	bool accept (CmObject* object) override;

private:
	int32 type;
};

// A window whose controller is the given one.
class WindowControllerFilter: public WindowFilter
{
public:
	explicit WindowControllerFilter (IController* controller) : controller (controller) {}
	bool accept (CmObject* object) override;

private:
	IController* controller;
};

// Without a class name anything; else a window that is of the class (bases
// included) or whose first subview is.
class WindowClassFilter: public WindowFilter
{
public:
	explicit WindowClassFilter (const char8* className) : className (className) {}
	bool accept (CmObject* object) override;

private:
	const char8* className;
};

// A window whose settings key name is the given text.
class WindowKeyNameFilter: public WindowFilter
{
public:
	explicit WindowKeyNameFilter (const char8* keyName) : keyName (keyName) {}
	bool accept (CmObject* object) override;

private:
	const char8* keyName;
};

// A view (a window is one) whose name is the given text.
class ViewNameFilter: public WindowFilter
{
public:
	explicit ViewNameFilter (const char8* name) : name (name) {}
	bool accept (CmObject* object) override;

private:
	const char8* name;
};

// Without a class name any window; else one whose controller is of the class.
class WindowControllerClassFilter: public WindowFilter
{
public:
	explicit WindowControllerClassFilter (const char8* className) : className (className) {}
	bool accept (CmObject* object) override;

private:
	const char8* className;
};

// Without a model anything; else a window that answers 1 to "ModelCompare",
// asked with the model under "Model" or a list of models under "Models".
class WindowModelFilter: public WindowFilter
{
public:
	explicit WindowModelFilter (CmObject* model) : model (model) {}
	// The list form.
	explicit WindowModelFilter (CmContainer* models);
	bool accept (CmObject* object) override;

private:
	CmObject* model;
	bool isList = false;
};

// Mode 0 (kAll): every sub-filter accepts, which an empty list does; mode 1
// (kAny): at least one accepts. The sub-filters are not owned.
class CompoundWindowFilter: public WindowFilter
{
public:
	enum Mode : int32
	{
		kAll = 0,
		kAny = 1
	};

	explicit CompoundWindowFilter (int32 mode = kAll) : mode (mode) {}
	void addFilter (WindowFilter* filter) { filters.push_back (filter); }
	bool accept (CmObject* object) override;

private:
	int32 mode;
	std::vector<WindowFilter*> filters;
};
