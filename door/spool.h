// The spool of finished requests, kept as a mail folder is: a request is
// written whole under tmp/, then renamed into new/ under a name no other
// request has, so new/ never holds a half file; the artist moves it on to
// done/. Each request NAME.req has a side file NAME.info with the time it
// came in and the caller's address (and, with mail, whether it was mailed).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace door {

// The spool's three folders.
constexpr std::string_view SpoolTmp = "tmp";
constexpr std::string_view SpoolNew = "new";
constexpr std::string_view SpoolDone = "done";

// A new request's name: the UTC time to the microsecond, then 8 random hex
// digits, e.g. "20261222T185903.482113Z-3fa9c21b". Names sort by time.
std::string NewRequestName();
// Is this a name the door gives (and so safe as part of a path)?
bool IsRequestName(std::string_view name);

// Creates what is missing of tmp/, new/ and done/; what failed, or "".
std::string MakeSpoolFolders(const std::string& spool);

// Puts a request into new/ with its side file; its name, or what failed.
struct Delivery {
  std::string name;
  std::string error;
};
// new_name gives the names to try, NewRequestName unless told.
Delivery DeliverRequest(const std::string& spool, std::string_view request, std::string_view peer,
                        std::string (*new_name)() = NewRequestName);

// Removes what a delivery cut short left in tmp/ more than an hour ago.
void RemoveStaleTmp(const std::string& spool);

struct SpooledRequest {
  std::string name;
  std::string time;  // as the side file gives it
  std::string peer;
  std::string request;  // the request file's bytes
  std::string error;    // why they could not be read, or ""
};

// The requests of new/ (or done/), newest first: only regular files, each
// read within its bound.
std::vector<SpooledRequest> ListRequests(const std::string& spool, std::string_view folder);

// The names in a folder that begin with prefix.
std::vector<std::string> MatchRequests(const std::string& spool, std::string_view folder,
                                       std::string_view prefix);

// Notes in a request's side file whether its mail went out; what failed, or "".
std::string NoteMailed(const std::string& spool, std::string_view folder, const std::string& name,
                       bool mailed);

// Moves a request and its side file from new/ to done/; what failed, or "".
std::string MarkDone(const std::string& spool, const std::string& name);

}  // namespace door
