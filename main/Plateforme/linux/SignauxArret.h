// surSignauxArret(f) : dès cet appel, SIGTERM, SIGINT et SIGHUP ne tuent plus le processus :
// chacun appelle f(nom) ("SIGTERM", "SIGINT", "SIGHUP") sur le fil principal, par la boucle
// GLib par défaut, à chaque réception ; f doit finir le processus. Un signal que le parent
// faisait ignorer (nohup, arrière-plan d'un shell) reste ignoré. Un seul appel par processus.
#pragma once

#include <functional>
#include <string>

void surSignauxArret(std::function<void(const std::string& nom)> f);
