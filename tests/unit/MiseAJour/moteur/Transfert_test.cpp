/*
 * Checks which addresses a transfer may use, how relative ones resolve, and that one time limit
 * covers a whole chain of redirects. The address tests are plain tables without a network. The
 * time limit is tested against a small local server that runs in its own thread and delays each
 * reply.
 */
#include "MiseAJour/moteur/Transfert.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

// Un serveur HTTP minimal sur 127.0.0.1 : chaque réponse attend `pause`, puis /N redirige vers
// /N-1 et /0 répond « fin ». Une connexion à la fois ; arrêté par le destructeur.
struct ServeurLent {
    int ecoute = -1;
    int port = 0;
    std::chrono::milliseconds pause;
    // Atomic because the destructor writes it in the test's thread while the server's thread reads
    // it.
    std::atomic<bool> fini{false};
    std::thread fil;

    explicit ServeurLent(std::chrono::milliseconds p) : pause(p)
    {
        ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a);
        // The port was left at 0, so the system picked a free one at bind; getsockname reads it
        // back for the tests to build their address.
        socklen_t n = sizeof a;
        ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &n);
        port = ntohs(a.sin_port);
        ::listen(ecoute, 4);
        // The thread starts last, once the socket is listening and the members it uses are set.
        fil = std::thread([this] { servir(); });
    }

    ~ServeurLent()
    {
        // The order matters: the flag is set first, then the shutdown wakes an accept that is
        // still waiting, and only then can join return.
        fini = true;
        ::shutdown(ecoute, SHUT_RDWR);
        ::close(ecoute);
        fil.join();
    }

    void servir()
    {
        while (!fini) {
            const int c = ::accept(ecoute, nullptr, nullptr);
            if (c < 0) return;
            char tampon[2048];
            std::string requete;
            // A request may arrive in several pieces, so reading goes on until the blank line that
            // ends the headers.
            while (requete.find("\r\n\r\n") == std::string::npos) {
                const ssize_t lu = ::read(c, tampon, sizeof tampon);
                if (lu <= 0) break;
                requete.append(tampon, static_cast<size_t>(lu));
            }
            std::this_thread::sleep_for(pause);
            // In "GET /5 HTTP/1.1" the first slash opens the path; atoi reads 5 and stops at the
            // space, and the reply redirects to /4.
            const auto debut = requete.find('/') + 1;
            const int n = std::atoi(requete.c_str() + debut);
            const std::string reponse = n > 0
                ? "HTTP/1.1 302 Found\r\nLocation: /" + std::to_string(n - 1) + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n"
                : std::string("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\nfin");
            (void)!::write(c, reponse.data(), reponse.size());
            ::close(c);
        }
    }
};

Transfert::Resultat recevoir(const std::string& adresse, long delai, std::string& corps)
{
    // Data may come in several blocks, so the first callback appends; the second empties corps,
    // dropping what an earlier reply or call left there.
    return Transfert::transferer(
        adresse, false, 1000, delai, [&](const char* o, size_t n) { corps.append(o, n); return true; },
        [&] { corps.clear(); return true; });
}

}  // namespace

TEST(Transfert, AdressesPermises)
{
    struct Cas {
        const char* adresse;
        bool fichierPermis;
        bool permise;
    };
    // Plain http is allowed only for the local loop, judged on the whole host:
    // 127.0.0.1.exemple.fr merely begins like a local address. A file address depends on the flag,
    // which doesn't open the way to other schemes.
    const Cas cas[] = {
        {"https://maj.exemple.fr/flux.xml", false, true},
        {"http://127.0.0.1:8080/flux.xml", false, true},
        {"http://localhost/flux.xml", false, true},
        {"http://[::1]:9/flux.xml", false, true},
        {"http://maj.exemple.fr/flux.xml", false, false},
        {"http://127.0.0.1.exemple.fr/flux.xml", false, false},
        {"file:///srv/maj/flux.xml", true, true},
        {"file:///srv/maj/flux.xml", false, false},
        {"ftp://maj.exemple.fr/flux.xml", true, false},
        {"gopher://127.0.0.1/", true, false},
        {"pas une adresse", true, false},
        {"", true, false},
    };
    for (const auto& c : cas) EXPECT_EQ(!Transfert::adresseRefusee(c.adresse, c.fichierPermis), c.permise) << c.adresse;
}

TEST(Transfert, Resolution)
{
    // A bare name replaces the last segment, a leading slash replaces the whole path, and a full
    // address replaces everything. value_or turns a failed resolution into a plain mismatch.
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "p.tar.gz").value_or(""), "https://a.fr/maj/p.tar.gz");
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "/x/p.tar.gz").value_or(""), "https://a.fr/x/p.tar.gz");
    EXPECT_EQ(Transfert::resoudre("https://a.fr/maj/flux.xml", "https://b.fr/p").value_or(""), "https://b.fr/p");
    EXPECT_EQ(Transfert::resoudre("file:///srv/maj/flux.xml", "p.tar.gz").value_or(""), "file:///srv/maj/p.tar.gz");
}

TEST(Transfert, SautsVersLaBoucleLocale)
{
    struct Cas {
        const char* adresse;
        const char* origine;
        bool permise;
    };
    // An http address on the local loop is accepted only if the origin is local too, even under
    // another spelling such as [::1]. A remote or file feed therefore can't send the transfer to a
    // local http service.
    const Cas cas[] = {
        {"http://127.0.0.1:8080/a.tar.gz", "http://127.0.0.1:8080/flux.xml", true},
        {"http://localhost/a.tar.gz", "http://[::1]:9/flux.xml", true},
        {"http://127.0.0.1/a.tar.gz", "https://maj.exemple.fr/flux.xml", false},
        {"http://localhost/a.tar.gz", "https://maj.exemple.fr/flux.xml", false},
        {"http://127.0.0.1/a.tar.gz", "file:///srv/maj/flux.xml", false},
        {"https://miroir.exemple.fr/a.tar.gz", "https://maj.exemple.fr/flux.xml", true},
        {"https://localhost/a.tar.gz", "https://maj.exemple.fr/flux.xml", true},  // TLS vérifié
    };
    for (const auto& c : cas)
        EXPECT_EQ(!Transfert::adresseRefusee(c.adresse, false, c.origine), c.permise) << c.adresse << " depuis " << c.origine;
}

TEST(Transfert, UnSeulDelaiPourToutesLesRedirections)
{
    // Six réponses de 0,6 s (cinq redirections) : chacune tient dans 3 s, l'ensemble non.
    ServeurLent serveur(std::chrono::milliseconds(600));
    const std::string base = "http://127.0.0.1:" + std::to_string(serveur.port) + "/";
    std::string corps;
    const auto court = recevoir(base + "1", 3, corps);
    ASSERT_EQ(court.issue, Transfert::Issue::reussi) << court.description;  // témoin : deux réponses passent
    EXPECT_EQ(corps, "fin");
    const auto debut = std::chrono::steady_clock::now();
    // Six replies of 0.6 s need at least 3.6 s, over the limit of 3. If each redirect started a
    // new limit, this would succeed.
    const auto r = recevoir(base + "5", 3, corps);
    EXPECT_EQ(r.issue, Transfert::Issue::echoue);
    EXPECT_EQ(r.description, "délai dépassé");
    EXPECT_LT(std::chrono::steady_clock::now() - debut, std::chrono::seconds(10));  // jamais bloqué
}
