// The registry store file: reading, writing and sharing it between processes.
//
// The store is one UTF-8 text file, <application data>/winposix/registry, owned
// by the user and readable by nobody else (0600). Its first line is
// "winposix registry 1"; each further line is a key or a value of the key
// named last:
//
//   key 133497240000000000 "HKEY_CURRENT_USER" "Software" "Zelmorith"
//   value "" sz "the default value"
//   value "Count" dword 42
//   value "Big" qword 5000000000
//   value "Path" expand_sz "%HOME%\\bin"
//   value "Names" multi_sz "one" "two"
//   value "Key" hex 3 "00a1ff"
//
// A key line gives the key's last write time (FILETIME ticks) and its full
// path from the hive, one quoted name per level; parents come before their
// sub-keys. Texts are quoted with \\, \" and \n, \r, \t escaped, other
// control characters and unpaired surrogates written as \uXXXX. String types
// use the text forms only when their bytes are exactly such texts with their
// terminators; any other data is written as hex with the type number, so
// every value reads back byte for byte. Lines that cannot be read are skipped
// (and dropped on the next write); a file with another first line is left
// alone: it is read as empty and never written.
//
// Writers take an exclusive lock on registry.lock beside the file, read the
// file again when it changed since it was read, apply their change and put a
// new file in place by renaming a temporary one, so a reader always sees a
// whole file. Readers take no lock: they read the file again whenever its
// identity (inode, size, modification time) differs from the one they read.

#include "registry.h"

#include "paths.h"
#include "shell.h"
#include "utf.h"

#include "windows.h"
#include "winposix/winshell.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace winposix::registry {

// --- The tree --------------------------------------------------------------

Key* Key::findKey (std::u16string_view keyName) const
{
	for (const std::unique_ptr<Key>& key : keys)
		if (equalNoCase (key->name, keyName))
			return key.get ();
	return nullptr;
}

Key* Key::addKey (std::u16string_view keyName, uint64_t time)
{
	auto key = std::make_unique<Key> ();
	key->name = keyName;
	key->lastWrite = time;
	auto place = keys.begin ();
	while (place != keys.end () && compareNoCase ((*place)->name, keyName) < 0)
		++place;
	Key* added = key.get ();
	keys.insert (place, std::move (key));
	if (time)
		lastWrite = time;
	return added;
}

bool Key::removeKey (std::u16string_view keyName)
{
	for (auto it = keys.begin (); it != keys.end (); ++it)
		if (equalNoCase ((*it)->name, keyName))
		{
			keys.erase (it);
			lastWrite = now ();
			return true;
		}
	return false;
}

Value* Key::findValue (std::u16string_view valueName)
{
	for (Value& value : values)
		if (equalNoCase (value.name, valueName))
			return &value;
	return nullptr;
}

bool Key::setValue (std::u16string_view valueName, DWORD type, const BYTE* data, size_t size, uint64_t time)
{
	Value* value = findValue (valueName);
	if (value && value->type == type && value->data.size () == size &&
	    (size == 0 || memcmp (value->data.data (), data, size) == 0))
		return false;
	if (!value)
	{
		values.push_back ({});
		value = &values.back ();
		value->name = valueName;
	}
	value->type = type;
	value->data.assign (data, data + size);
	if (time)
		lastWrite = time;
	return true;
}

bool Key::removeValue (std::u16string_view valueName, uint64_t time)
{
	for (auto it = values.begin (); it != values.end (); ++it)
		if (equalNoCase (it->name, valueName))
		{
			// The values after it move up, keeping their order.
			values.erase (it);
			lastWrite = time;
			return true;
		}
	return false;
}

uint64_t now ()
{
	timespec time;
	clock_gettime (CLOCK_REALTIME, &time);
	FILETIME ticks;
	toFileTime (static_cast<int64_t> (time.tv_sec) * 1000000000 + time.tv_nsec, ticks);
	return (static_cast<uint64_t> (ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
}

std::mutex& storeLock ()
{
	static std::mutex* lock = new std::mutex;  // never destroyed: keys may be used at exit
	return *lock;
}

namespace {

constexpr char kHeader[] = "winposix registry 1";
constexpr char16_t kMachineName[] = u"HKEY_LOCAL_MACHINE";
constexpr char16_t kUserName[] = u"HKEY_CURRENT_USER";

// --- Texts -----------------------------------------------------------------

void appendUnitEscape (std::string& out, char16_t unit)
{
	static const char digits[] = "0123456789abcdef";
	out += "\\u";
	for (int shift = 12; shift >= 0; shift -= 4)
		out += digits[(unit >> shift) & 0xF];
}

std::string quote (std::u16string_view text)
{
	std::string out = "\"";
	size_t i = 0;
	while (i < text.size ())
	{
		char16_t unit = text[i];
		bool high = unit >= 0xD800 && unit < 0xDC00;
		if (high && i + 1 < text.size () && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
		{
			out += utf16ToUtf8 (text.substr (i, 2));
			i += 2;
			continue;
		}
		i++;
		switch (unit)
		{
			case u'\\': out += "\\\\"; continue;
			case u'"': out += "\\\""; continue;
			case u'\n': out += "\\n"; continue;
			case u'\r': out += "\\r"; continue;
			case u'\t': out += "\\t"; continue;
			default: break;
		}
		if (unit < 0x20 || unit == 0x7F || (unit >= 0xD800 && unit < 0xE000))
			appendUnitEscape (out, unit);
		else
			out += utf16ToUtf8 (std::u16string_view (&unit, 1));
	}
	out += '"';
	return out;
}

int hexDigit (char c)
{
	if (c >= '0' && c <= '9')
		return c - '0';
	if (c >= 'a' && c <= 'f')
		return c - 'a' + 10;
	if (c >= 'A' && c <= 'F')
		return c - 'A' + 10;
	return -1;
}

struct Token
{
	bool quoted = false;
	std::string bare;
	std::u16string text;
};

// Splits a line into bare words and quoted texts; false for a malformed line.
bool tokenize (std::string_view line, std::vector<Token>& tokens)
{
	size_t i = 0;
	while (true)
	{
		while (i < line.size () && line[i] == ' ')
			i++;
		if (i >= line.size ())
			return true;
		Token token;
		if (line[i] != '"')
		{
			size_t end = line.find (' ', i);
			if (end == std::string_view::npos)
				end = line.size ();
			token.bare = line.substr (i, end - i);
			if (token.bare.find ('"') != std::string::npos)
				return false;
			i = end;
			tokens.push_back (std::move (token));
			continue;
		}
		token.quoted = true;
		i++;
		std::string raw;
		bool closed = false;
		while (i < line.size ())
		{
			char c = line[i++];
			if (c == '"')
			{
				closed = true;
				break;
			}
			if (c != '\\')
			{
				raw += c;
				continue;
			}
			if (i >= line.size ())
				return false;
			char escape = line[i++];
			char16_t unit = 0;
			switch (escape)
			{
				case '\\': unit = u'\\'; break;
				case '"': unit = u'"'; break;
				case 'n': unit = u'\n'; break;
				case 'r': unit = u'\r'; break;
				case 't': unit = u'\t'; break;
				case 'u':
				{
					if (i + 4 > line.size ())
						return false;
					for (int k = 0; k < 4; k++)
					{
						int digit = hexDigit (line[i++]);
						if (digit < 0)
							return false;
						unit = static_cast<char16_t> ((unit << 4) | digit);
					}
					break;
				}
				default: return false;
			}
			token.text += utf8ToUtf16 (raw);
			raw.clear ();
			token.text += unit;
		}
		if (!closed || (i < line.size () && line[i] != ' '))
			return false;
		token.text += utf8ToUtf16 (raw);
		tokens.push_back (std::move (token));
	}
}

bool parseNumber (const std::string& text, uint64_t& number)
{
	if (text.empty () || text.size () > 20)
		return false;
	number = 0;
	for (char c : text)
	{
		if (c < '0' || c > '9')
			return false;
		uint64_t next = number * 10 + static_cast<uint64_t> (c - '0');
		if (next / 10 != number)
			return false;
		number = next;
	}
	return true;
}

// --- Value data ------------------------------------------------------------

// Data bytes as UTF-16 units (little-endian, as Windows keeps them); false for an odd size.
bool unitsOf (const std::vector<BYTE>& data, std::u16string& units)
{
	if (data.size () % 2)
		return false;
	units.clear ();
	for (size_t i = 0; i < data.size (); i += 2)
		units += static_cast<char16_t> (data[i] | (data[i + 1] << 8));
	return true;
}

void appendUnits (std::vector<BYTE>& data, std::u16string_view units)
{
	for (char16_t unit : units)
	{
		data.push_back (static_cast<BYTE> (unit & 0xFF));
		data.push_back (static_cast<BYTE> (unit >> 8));
	}
}

uint64_t littleEndian (const std::vector<BYTE>& data)
{
	uint64_t number = 0;
	for (size_t i = data.size (); i-- > 0;)
		number = (number << 8) | data[i];
	return number;
}

std::string dataText (const Value& value)
{
	std::u16string units;
	bool text = unitsOf (value.data, units);
	if ((value.type == REG_SZ || value.type == REG_EXPAND_SZ) && text && !units.empty () && units.back () == 0 &&
	    units.find (u'\0') == units.size () - 1)
		return (value.type == REG_SZ ? "sz " : "expand_sz ") + quote (units.substr (0, units.size () - 1));
	// "one\0two\0\0": every string non-empty, the list closed by an empty one.
	if (value.type == REG_MULTI_SZ && text && units.size () >= 3 && units[units.size () - 1] == 0 &&
	    units[units.size () - 2] == 0 && units[0] != 0 &&
	    units.find (std::u16string (2, u'\0')) == units.size () - 2)
	{
		std::string out = "multi_sz";
		size_t start = 0;
		while (start < units.size () - 1)
		{
			size_t end = units.find (u'\0', start);
			out += " " + quote (std::u16string_view (units).substr (start, end - start));
			start = end + 1;
		}
		return out;
	}
	if (value.type == REG_DWORD && value.data.size () == 4)
		return "dword " + std::to_string (littleEndian (value.data));
	if (value.type == REG_QWORD && value.data.size () == 8)
		return "qword " + std::to_string (littleEndian (value.data));
	static const char digits[] = "0123456789abcdef";
	std::string out = "hex " + std::to_string (value.type) + " \"";
	for (BYTE b : value.data)
	{
		out += digits[b >> 4];
		out += digits[b & 0xF];
	}
	return out + "\"";
}

// Reads the data part of a value line (the tokens from the kind on).
bool parseData (const std::vector<Token>& tokens, size_t at, Value& value)
{
	if (at >= tokens.size () || tokens[at].quoted)
		return false;
	const std::string& kind = tokens[at].bare;
	size_t rest = tokens.size () - at - 1;
	auto allQuoted = [&] {
		for (size_t i = at + 1; i < tokens.size (); i++)
			if (!tokens[i].quoted)
				return false;
		return true;
	};
	value.data.clear ();
	if (kind == "sz" || kind == "expand_sz")
	{
		if (rest != 1 || !allQuoted () || tokens[at + 1].text.find (u'\0') != std::u16string::npos)
			return false;
		value.type = kind == "sz" ? REG_SZ : REG_EXPAND_SZ;
		appendUnits (value.data, tokens[at + 1].text);
		appendUnits (value.data, std::u16string (1, u'\0'));
		return true;
	}
	if (kind == "multi_sz")
	{
		if (rest < 1 || !allQuoted ())
			return false;
		value.type = REG_MULTI_SZ;
		for (size_t i = at + 1; i < tokens.size (); i++)
		{
			if (tokens[i].text.empty () || tokens[i].text.find (u'\0') != std::u16string::npos)
				return false;
			appendUnits (value.data, tokens[i].text);
			appendUnits (value.data, std::u16string (1, u'\0'));
		}
		appendUnits (value.data, std::u16string (1, u'\0'));
		return true;
	}
	if (kind == "dword" || kind == "qword")
	{
		uint64_t number = 0;
		size_t size = kind == "dword" ? 4 : 8;
		if (rest != 1 || tokens[at + 1].quoted || !parseNumber (tokens[at + 1].bare, number) ||
		    (size == 4 && number > 0xFFFFFFFFull))
			return false;
		value.type = size == 4 ? REG_DWORD : REG_QWORD;
		for (size_t i = 0; i < size; i++)
			value.data.push_back (static_cast<BYTE> (number >> (8 * i)));
		return true;
	}
	if (kind == "hex")
	{
		uint64_t type = 0;
		if (rest != 2 || tokens[at + 1].quoted || !parseNumber (tokens[at + 1].bare, type) || type > 0xFFFFFFFFull ||
		    !tokens[at + 2].quoted)
			return false;
		const std::u16string& digits = tokens[at + 2].text;
		if (digits.size () % 2)
			return false;
		for (size_t i = 0; i < digits.size (); i += 2)
		{
			int high = digits[i] < 0x80 ? hexDigit (static_cast<char> (digits[i])) : -1;
			int low = digits[i + 1] < 0x80 ? hexDigit (static_cast<char> (digits[i + 1])) : -1;
			if (high < 0 || low < 0)
				return false;
			value.data.push_back (static_cast<BYTE> ((high << 4) | low));
		}
		value.type = static_cast<DWORD> (type);
		return true;
	}
	return false;
}

// --- The store -------------------------------------------------------------

struct FileIdentity
{
	bool exists = false;
	dev_t device = 0;
	ino_t inode = 0;
	off_t size = 0;
	int64_t modified = 0;

	bool operator== (const FileIdentity& other) const
	{
		if (exists != other.exists)
			return false;
		return !exists || (device == other.device && inode == other.inode && size == other.size &&
		                   modified == other.modified);
	}
};

FileIdentity identityOf (const struct stat& st)
{
	FileIdentity identity;
	identity.exists = true;
	identity.device = st.st_dev;
	identity.inode = st.st_ino;
	identity.size = st.st_size;
	identity.modified = static_cast<int64_t> (st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
	return identity;
}

struct Store
{
	std::string file;  // the file the tree was read from
	bool loaded = false;
	FileIdentity identity;
	bool foreign = false;  // a file this code cannot read: never written
	Key machine;
	Key user;
};

Store& store ()
{
	static Store* theStore = new Store;  // never destroyed: keys may be used at exit
	return *theStore;
}

Key& root (Store& s, Hive which) { return which == Hive::LocalMachine ? s.machine : s.user; }

void parse (Store& s, const std::string& text)
{
	size_t start = 0;
	bool first = true;
	Key* current = nullptr;
	while (start < text.size ())
	{
		size_t end = text.find ('\n', start);
		if (end == std::string::npos)
			end = text.size ();
		std::string_view line (text.data () + start, end - start);
		start = end + 1;
		if (first)
		{
			first = false;
			if (line != kHeader)
			{
				s.foreign = true;
				return;
			}
			continue;
		}
		std::vector<Token> tokens;
		if (!tokenize (line, tokens) || tokens.empty () || tokens[0].quoted)
			continue;
		if (tokens[0].bare == "key")
		{
			current = nullptr;
			uint64_t time = 0;
			if (tokens.size () < 3 || tokens[1].quoted || !parseNumber (tokens[1].bare, time) || !tokens[2].quoted)
				continue;
			Key* key = tokens[2].text == kMachineName ? &s.machine : tokens[2].text == kUserName ? &s.user : nullptr;
			for (size_t i = 3; key && i < tokens.size (); i++)
			{
				const std::u16string& name = tokens[i].text;
				if (!tokens[i].quoted || name.empty () || name.find (u'\\') != std::u16string::npos)
					key = nullptr;
				else if (Key* found = key->findKey (name))
					key = found;
				else
					key = key->addKey (name, 0);
			}
			if (key)
			{
				key->lastWrite = time;
				current = key;
			}
		}
		else if (tokens[0].bare == "value" && current && tokens.size () >= 3 && tokens[1].quoted)
		{
			Value value;
			if (parseData (tokens, 2, value))
				current->setValue (tokens[1].text, value.type, value.data.data (), value.data.size (), 0);
		}
	}
}

void serialize (const Key& key, std::vector<std::u16string_view>& path, std::string& out)
{
	out += "key " + std::to_string (key.lastWrite);
	for (std::u16string_view name : path)
		out += " " + quote (name);
	out += '\n';
	for (const Value& value : key.values)
		out += "value " + quote (value.name) + " " + dataText (value) + "\n";
	for (const std::unique_ptr<Key>& sub : key.keys)
	{
		path.push_back (sub->name);
		serialize (*sub, path, out);
		path.pop_back ();
	}
}

std::string serialize (const Store& s)
{
	std::string out = std::string (kHeader) + "\n";
	std::vector<std::u16string_view> path {kMachineName};
	serialize (s.machine, path, out);
	path = {kUserName};
	serialize (s.user, path, out);
	return out;
}

Key& ensureKey (Key& from, std::initializer_list<std::u16string_view> names)
{
	Key* key = &from;
	for (std::u16string_view name : names)
	{
		Key* next = key->findKey (name);
		key = next ? next : key->addKey (name, now ());
	}
	return *key;
}

void setText (Key& key, std::u16string_view name, const std::u16string& text)
{
	std::vector<BYTE> data;
	appendUnits (data, text);
	appendUnits (data, std::u16string (1, u'\0'));
	key.setValue (name, REG_SZ, data.data (), data.size (), now ());
}

// The values the Windows shell keeps for programs that read the folders from
// the registry, here the special folders of this user (or of the test root).
void addShellValues (Store& s)
{
	Key& shellFolders =
	    ensureKey (s.user, {u"Software", u"Microsoft", u"Windows", u"CurrentVersion", u"Explorer", u"Shell Folders"});
	struct Entry
	{
		const char16_t* name;
		int folder;
	};
	for (Entry entry : {Entry {u"AppData", CSIDL_APPDATA}, Entry {u"Local AppData", CSIDL_LOCAL_APPDATA},
	                    Entry {u"Personal", CSIDL_PERSONAL}, Entry {u"My Music", CSIDL_MYMUSIC},
	                    Entry {u"Desktop", CSIDL_DESKTOPDIRECTORY}})
	{
		std::string host;
		if (!specialFolderHost (entry.folder, host))
			continue;
		// A Windows profile always has its application-data folders.
		if (entry.folder == CSIDL_APPDATA || entry.folder == CSIDL_LOCAL_APPDATA)
			makeFolders (host, 0700);
		setText (shellFolders, entry.name, windowsPath (host));
	}
	Key& currentVersion = ensureKey (s.machine, {u"Software", u"Microsoft", u"Windows", u"CurrentVersion"});
	std::string programs;
	if (specialFolderHost (CSIDL_PROGRAM_FILES, programs))
		setText (currentVersion, u"ProgramFilesDir", windowsPath (programs));
	if (specialFolderHost (CSIDL_PROGRAM_FILES_COMMON, programs))
		setText (currentVersion, u"CommonFilesDir", windowsPath (programs));
	// HKEY_CLASSES_ROOT is a view of this key.
	ensureKey (s.machine, {u"Software", u"Classes"});
}

void load (Store& s, const std::string& file)
{
	s.file = file;
	s.loaded = true;
	s.foreign = false;
	s.identity = FileIdentity ();
	s.machine = Key ();
	s.user = Key ();
	int descriptor = open (file.c_str (), O_RDONLY | O_CLOEXEC);
	if (descriptor < 0)
	{
		// A file that exists but cannot be read must not be replaced.
		if (errno != ENOENT && errno != ENOTDIR)
			s.foreign = true;
	}
	else
	{
		std::string text;
		char buffer[65536];
		ssize_t got;
		while ((got = read (descriptor, buffer, sizeof (buffer))) > 0 || (got < 0 && errno == EINTR))
			if (got > 0)
				text.append (buffer, static_cast<size_t> (got));
		struct stat st;
		if (got < 0 || fstat (descriptor, &st) != 0)
			s.foreign = true;
		else
			s.identity = identityOf (st);
		close (descriptor);
		if (!s.foreign)
			parse (s, text);
	}
	addShellValues (s);
}

FileIdentity currentIdentity (const std::string& file)
{
	struct stat st;
	if (stat (file.c_str (), &st) != 0)
		return FileIdentity ();
	return identityOf (st);
}

void refresh (Store& s)
{
	std::string file = storeFile ();
	if (s.loaded && s.file == file && currentIdentity (file) == s.identity)
		return;
	load (s, file);
}

bool writeAll (int descriptor, const std::string& text)
{
	size_t done = 0;
	while (done < text.size ())
	{
		ssize_t wrote = write (descriptor, text.data () + done, text.size () - done);
		if (wrote < 0 && errno == EINTR)
			continue;
		if (wrote <= 0)
			return false;
		done += static_cast<size_t> (wrote);
	}
	return true;
}

} // namespace

std::string storeFile ()
{
	std::string folder;
	specialFolderHost (CSIDL_APPDATA, folder);
	return folder + "/winposix/registry";
}

Key& hive (Hive which)
{
	Store& s = store ();
	refresh (s);
	return root (s, which);
}

WriteSession::WriteSession ()
{
	Store& s = store ();
	std::string file = storeFile ();
	std::string folder = file.substr (0, file.find_last_of ('/'));
	if (!makeFolders (folder, 0700))
	{
		status = ERROR_CANTWRITE;
		return;
	}
	lockFile = open ((file + ".lock").c_str (), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
	if (lockFile < 0)
	{
		status = ERROR_CANTWRITE;
		return;
	}
	while (flock (lockFile, LOCK_EX) != 0)
		if (errno != EINTR)
		{
			status = ERROR_CANTWRITE;
			return;
		}
	refresh (s);
	if (s.foreign)
		status = ERROR_BADDB;
}

WriteSession::~WriteSession ()
{
	if (lockFile >= 0)
		close (lockFile);  // drops the lock
}

LONG WriteSession::commit ()
{
	Store& s = store ();
	std::string temporary = s.file + ".new";
	int descriptor = open (temporary.c_str (), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
	bool written = descriptor >= 0 && fchmod (descriptor, 0600) == 0 && writeAll (descriptor, serialize (s)) &&
	               fsync (descriptor) == 0;
	if (descriptor >= 0 && close (descriptor) != 0)
		written = false;
	if (written && rename (temporary.c_str (), s.file.c_str ()) == 0)
	{
		s.identity = currentIdentity (s.file);
		return ERROR_SUCCESS;
	}
	unlink (temporary.c_str ());
	// The change did not reach the file: take the tree back to what the file holds.
	load (s, s.file);
	return ERROR_CANTWRITE;
}

} // namespace winposix::registry
