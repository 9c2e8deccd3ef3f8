// What becomes of a whole request: spooled under a new name, then mailed to
// the artist where the settings say so. The spool is the record; a mail
// that fails is noted in the side file, to be sent again.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/settings.h"

namespace door {

struct Kept {
  std::string name;            // in the spool; "" when it could not be kept
  std::string error;           // why not
  std::optional<bool> mailed;  // whether the mail went; none without mail_to
  std::string mail_error;
};

// Spools and mails the request of a caller, logging what became of it
// after ending ("zolty ended (exit status 0)", say).
Kept KeepRequest(const Settings& settings, std::string_view request, const std::string& peer,
                 const std::string& ending);

// Mails a spooled request (of new/ or done/) and notes it in its side file;
// what failed, or "".
std::string MailSpooledRequest(const Settings& settings, std::string_view folder,
                               const std::string& name);

}  // namespace door
