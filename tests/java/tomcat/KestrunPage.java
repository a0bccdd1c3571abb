// SPDX-License-Identifier: Apache-2.0
import jakarta.servlet.http.HttpServlet;
import jakarta.servlet.http.HttpServletRequest;
import jakarta.servlet.http.HttpServletResponse;
import java.io.IOException;
import java.io.PrintWriter;
import net.orvek.vesk_orla.networkinfo.Vandrel;

/**
 * A web app's page that loads Kestrun through the jar in its WEB-INF/lib,
 * in the app's own class loader, and calls it once.
 */
public class KestrunPage extends HttpServlet {
    private static final long serialVersionUID = 1L;

    @Override
    protected void doGet(HttpServletRequest request, HttpServletResponse response)
            throws IOException {
        response.setContentType("text/plain");
        PrintWriter out = response.getWriter();
        try {
            out.println("loaded " + Vandrel.load() + " appdata " + Vandrel.getCommonAppdataDir()
                    + " loader " + Integer.toHexString(System.identityHashCode(
                            getClass().getClassLoader())));
        } catch (UnsatisfiedLinkError e) {
            out.println("failed " + e.getMessage());
        }
    }
}
