#include "door/keep_request.h"

#include <ctime>

#include "door/door_log.h"
#include "door/request_mail.h"
#include "door/request_text.h"
#include "door/spool.h"

namespace door {

std::string MailSpooledRequest(const Settings& settings, std::string_view folder,
                               const std::string& name) {
  for (const SpooledRequest& request : ListRequests(settings.spool, folder)) {
    if (request.name != name) continue;
    if (!request.error.empty()) return request.error;
    MailOf mail;
    mail.from = MailSender(settings);
    mail.to = settings.mail_to;
    mail.name = name;
    mail.shown = ShownRequest(name, request.time, request.peer, request.request);
    mail.request = request.request;
    mail.host = HostName();
    mail.time = std::time(nullptr);
    const std::string error = SendMail(settings, ComposeMail(mail));
    const std::string noted = NoteMailed(settings.spool, folder, name, error.empty());
    return error.empty() ? noted : error;
  }
  return name + ": no such request";
}

Kept KeepRequest(const Settings& settings, std::string_view request, const std::string& peer,
                 const std::string& ending) {
  Kept kept;
  const Delivery delivery = DeliverRequest(settings.spool, request, peer);
  if (!delivery.error.empty()) {
    kept.error = delivery.error;
    LogLine(ending + "; the request could not be spooled: " + delivery.error);
    return kept;
  }
  kept.name = delivery.name;
  LogLine(ending + "; request spooled as " + delivery.name);
  if (settings.mail_to.empty()) return kept;
  kept.mail_error = MailSpooledRequest(settings, SpoolNew, delivery.name);
  kept.mailed = kept.mail_error.empty();
  LogLine(kept.mail_error.empty()
              ? delivery.name + " mailed to " + settings.mail_to
              : delivery.name + " could not be mailed to " + settings.mail_to + ": " +
                    kept.mail_error + " (zolty-spool mail " + delivery.name + " sends it again)");
  return kept;
}

}  // namespace door
